#pragma once
// The picture the encoder codes for a video mode: its size, whether it is a field, which components it
// carries, and how a source picture is fitted to that size.

#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

struct ModeGeometry {
  int width;
  int height;
  bool field;
};

ComponentSet ComponentsOf(int videoMode);
ModeGeometry GeometryOf(int videoMode, const VideoTiming& source);
// Copies src into dst (already sized), cropping, or padding with black.
void Fit(const VideoPicture& src, VideoPicture& dst);

}  // namespace board
