#pragma once
// The code-stream a chip that reuses its code-streams sends (`CodecChipConfig::reuseCodeStreams`): the first
// picture of a set of settings, components and size is coded; every later one with the same takes that
// picture's code-stream. OpenJPEG then runs once, so that a measure of the host side sees the chip's output
// (of the size its settings give) without the load of its coding. Called from the coding engines at once.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/Board/Chip/EncoderSettings.h"
#include "Platform/Board/Chip/J2kCodec.h"

namespace board {

class CodeStreamCache {
 public:
  // As EncodePicture; a picture like the one kept takes the kept stream, and openJpegSeconds gets 0.
  bool Encode(const VideoPicture& picture, ComponentSet set, const EncoderSettings& settings, int threads,
              std::vector<std::uint8_t>& out, double* openJpegSeconds);

 private:
  bool Matches(const VideoPicture& picture, ComponentSet set, const EncoderSettings& settings) const;

  std::mutex mutex_;  // guards the members below; held while coding
  bool kept_ = false;
  EncoderSettings settings_;
  ComponentSet set_ = ComponentSet::Yuv422;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> stream_;
};

// cache->Encode when there is a cache, else EncodePicture.
bool EncodeOrReuse(CodeStreamCache* cache, const VideoPicture& picture, ComponentSet set,
                   const EncoderSettings& settings, int threads, std::vector<std::uint8_t>& out,
                   double* openJpegSeconds);

}  // namespace board
