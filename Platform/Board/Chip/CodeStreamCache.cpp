/*
 * Answers an encode request from the one stream it keeps when the request matches, and otherwise
 * encodes and replaces that stream. Matching looks at settings, components and size, not at the
 * picture's content.
 */
#include "Platform/Board/Chip/CodeStreamCache.h"

namespace board {

bool CodeStreamCache::Matches(const VideoPicture& picture, ComponentSet set,
                              const EncoderSettings& settings) const {
  // kept_ comes first so that the initial member values cannot pass for a real entry.
  return kept_ && set == set_ && picture.width == width_ && picture.height == height_ &&
         settings == settings_;
}

bool CodeStreamCache::Encode(const VideoPicture& picture, ComponentSet set, const EncoderSettings& settings,
                             int threads, std::vector<std::uint8_t>& out, double* openJpegSeconds) {
  // The lock is held while coding, so that the engines that wait meanwhile take the new stream.
  std::lock_guard lock(mutex_);
  if (Matches(picture, set, settings)) {
    out = stream_;
    if (openJpegSeconds) *openJpegSeconds = 0;
    return true;
  }
  // A failed encode returns before the members change, so the earlier stream stays usable under
  // its own key.
  if (!EncodePicture(picture, set, settings, threads, out, openJpegSeconds)) return false;
  kept_ = true;
  settings_ = settings;
  set_ = set;
  width_ = picture.width;
  height_ = picture.height;
  stream_ = out;
  return true;
}

bool EncodeOrReuse(CodeStreamCache* cache, const VideoPicture& picture, ComponentSet set,
                   const EncoderSettings& settings, int threads, std::vector<std::uint8_t>& out,
                   double* openJpegSeconds) {
  // Without a cache no lock is taken, and engines can encode at the same time.
  return cache ? cache->Encode(picture, set, settings, threads, out, openJpegSeconds)
               : EncodePicture(picture, set, settings, threads, out, openJpegSeconds);
}

}  // namespace board
