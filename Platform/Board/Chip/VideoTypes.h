#pragma once
// Video as it reaches a codec chip's pixel interface and leaves it: 8-bit YUV 4:2:2 pictures (fields or
// frames), the sources on the board's input connectors and the sinks on its outputs.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace board {

enum class VideoStandard : std::uint8_t {
  Ntsc,     // 720x480, interlaced, 59.94 fields per second
  Pal,      // 720x576, interlaced, 50 fields per second
  Hd1080i,  // 1920x1080, interlaced, 59.94 fields per second
  Hd720p,   // 1280x720, progressive, 59.94 frames per second
};

struct VideoTiming {
  int width = 0;   // of a whole frame
  int height = 0;  // of a whole frame
  bool interlaced = false;
  std::int64_t picturePeriod100ns = 0;  // one field (interlaced) or one frame (progressive)
};

VideoTiming TimingOf(VideoStandard standard);

// One picture in planar 4:2:2: Y is width x height, Cb and Cr are width/2 x height each.
// For an interlaced source a picture is one field (height = frame height / 2).
struct VideoPicture {
  int width = 0;
  int height = 0;
  std::uint32_t frameNumber = 0;  // running frame number of the source
  int field = 0;                  // 0 first field (or a whole frame), 1 second field
  std::vector<std::uint8_t> y, cb, cr;

  void Resize(int w, int h);  // allocates the three planes, zero-filled
};

// A source on an input connector. Pictures are a function of their running index, so every chip that the
// multiplexer connects to the same source sees the same picture at the same time.
class IVideoSource {
 public:
  virtual ~IVideoSource() = default;
  virtual VideoStandard Standard() const = 0;
  // The time at which picture 0 starts; picture n starts n picture periods later.
  virtual std::chrono::steady_clock::time_point Epoch() const = 0;
  // Fills out with picture n (field n of an interlaced source, frame n of a progressive one).
  virtual void Picture(std::uint64_t n, VideoPicture& out) const = 0;
};

// A sink on an output connector (behind the video encoder chip): takes decoded pictures.
class IVideoSink {
 public:
  virtual ~IVideoSink() = default;
  // chip is the index of the codec chip that decoded the picture; videoMode the code of its NRW Header.
  virtual void Deliver(int chip, int videoMode, const VideoPicture& picture) = 0;
};

}  // namespace board
