#pragma once
// Turns a decoded frame into a picture: one component as grey, two (chroma only) in false colour around a
// mid-grey luma, three with sub-sampled second and third components as YCbCr, three at full size as RGB.

#include <QImage>

#include "Tools/Viewer/FrameFileDecoder.h"

namespace viewer {

QImage ToPicture(const DecodedFrame& frame);

}  // namespace viewer
