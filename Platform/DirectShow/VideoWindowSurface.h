#pragma once
// The on-screen part of the video renderer, behind an interface so that the core stays free of any window
// system: the user-interface layer installs a factory, and every renderer made afterwards shows its frames
// in a window of that layer. Without a factory the renderer only keeps its recent frames in memory.

#include <memory>
#include <vector>

#include "Platform/DirectShow/DirectShowTypes.h"

namespace dshow {

// One frame as the renderer received it.
struct VideoFrame {
  GUID subtype{};
  LONG width = 0;             // pixels
  LONG height = 0;            // lines (always positive)
  REFERENCE_TIME start = -1;  // -1 when the sample had no time
  std::vector<BYTE> data;     // the sample's bytes, as delivered
};

// A video window. Calls come from the application's thread, ShowFrame from the streaming thread.
class VideoWindowSurface {
 public:
  virtual ~VideoWindowSurface() = default;
  virtual void SetOwner(OAHWND owner, LONG style) = 0;  // 0: a top-level window of its own
  virtual void SetMessageDrain(OAHWND) {}               // where input goes while full screen
  virtual void SetPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetFullScreen(bool fullScreen) = 0;
  virtual void BringToFront(bool focus) = 0;
  virtual void ShowFrame(const VideoFrame& frame) = 0;
};

using VideoWindowFactory = std::unique_ptr<VideoWindowSurface> (*)();

// Installs (or with null removes) the factory for renderers made from now on.
void SetVideoWindowFactory(VideoWindowFactory factory);
VideoWindowFactory GetVideoWindowFactory();

}  // namespace dshow
