// Decoder firmware: takes samples on port 1, each led by its NRW Header, decodes the code-stream and puts
// the pixels out: to port 0 when the host block says "decode to memory" (word 19 = 0x0010xxxx), else to the
// video output. A sample ends after the header's payload words or at the end of its transfer, whichever
// comes first, so a header that the host built with a byte count in word 3 works as well as the chip's own.
// Decoded samples are signed on port 0 (each 8-bit sample minus 128), as the host's converters expect.

#include <algorithm>
#include <chrono>

#include "Include/VideoMode.h"
#include "Platform/Board/Chip/FirmwareHost.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/NrwWords.h"

namespace board {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHostWord(int i) {
  return 0xFFFF0400u + 4u * static_cast<std::uint32_t>(i);
}
constexpr int kPixelPort = 0;
constexpr int kStreamPort = 1;
constexpr auto kIdlePoll = std::chrono::milliseconds(2);
constexpr std::size_t kTakeChunk = 1 << 16;
constexpr std::size_t kMaxSampleWords = 4u << 20;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::uint8_t Signed(std::uint8_t v) {
  return static_cast<std::uint8_t>(v ^ 0x80);
}

class DecoderLoop {
 public:
  explicit DecoderLoop(FirmwareHost& host) : host_(host) {}

  void Run() {
    while (!host_.Stopping()) {
      Fill();
      if (!Parse() && !host_.WaitUntil(Clock::now() + kIdlePoll)) return;
    }
  }

 private:
  // Moves the port's input into the local buffer, noting where transfers end.
  void Fill() {
    for (;;) {
      bool boundary = false;
      const std::size_t old = buffer_.size();
      const std::size_t want = std::min(kTakeChunk, host_.InputAvailable(kStreamPort));
      buffer_.resize(old + want);
      const std::size_t got = host_.TakeInput(kStreamPort, buffer_.data() + old, want, boundary);
      buffer_.resize(old + got);
      if (boundary) ends_.push_back(buffer_.size());
      if (got == 0 && !boundary) return;
    }
  }

  void Drop(std::size_t words) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(words));
    for (auto& e : ends_) e = e > words ? e - words : 0;
    while (!ends_.empty() && ends_.front() == 0) ends_.erase(ends_.begin());
  }

  // Decodes one complete sample from the buffer; false when none is complete.
  bool Parse() {
    // Resynchronise on a header; words before it are dropped.
    std::size_t start = 0;
    while (start < buffer_.size() && buffer_[start] != kHeaderFieldF0 && buffer_[start] != kHeaderFieldF1)
      ++start;
    if (start > 0) {
      Drop(start);
      return true;
    }
    if (buffer_.size() < 4) {
      // A transfer that ended before a whole header: drop it.
      if (!ends_.empty()) {
        Drop(ends_.front());
        return true;
      }
      return false;
    }
    const std::uint32_t count = buffer_[3];
    std::size_t end = 4 + static_cast<std::size_t>(count);
    bool complete = buffer_.size() >= end;
    for (std::size_t e : ends_)
      if (e > 4 && e <= end) {
        end = e;
        complete = true;
        break;
      }
    if (!complete) {
      // A header whose count never comes true (no transfer end either): give it up past the largest sample.
      if (buffer_.size() > kMaxSampleWords) {
        Drop(1);
        return true;
      }
      return false;
    }
    const auto busyStart = Clock::now();
    NrwWords header;
    header.field = buffer_[0] == kHeaderFieldF1 ? 1 : 0;
    header.frameNumber = buffer_[1];
    header.videoMode = static_cast<std::uint8_t>(buffer_[2] >> 16);
    std::vector<std::uint8_t> payload((end - 4) * 4);
    for (std::size_t i = 4; i < end; ++i)
      for (int k = 0; k < 4; ++k)
        payload[(i - 4) * 4 + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(buffer_[i] >> (24 - 8 * k));
    Drop(end);
    Decode(header, payload, busyStart);
    return true;
  }

  void Decode(const NrwWords& header, const std::vector<std::uint8_t>& payload, Clock::time_point busyStart) {
    double codec = 0;
    DecodedImage image;
    const bool ok = DecodeCodeStream(payload.data(), payload.size(), host_.CodecThreads(), image, &codec);
    if (!ok) {
      host_.CountDecoded(false, codec, Seconds(Clock::now() - busyStart));
      return;
    }
    int videoMode = header.videoMode;
    if (videoMode > 9) videoMode = static_cast<int>(host_.ReadWord(0x00057F00) >> 24);
    const bool toMemory = (host_.ReadWord(kHostWord(19)) >> 16) == 0x0010;
    host_.CountDecoded(true, codec, Seconds(Clock::now() - busyStart));
    if (toMemory) {
      std::vector<std::uint32_t> words;
      std::vector<std::uint8_t> bytes = MemoryPixels(image, videoMode);
      AppendPayloadWords(bytes, words);
      host_.PushOutput(kPixelPort, std::move(words));
    } else if (const std::shared_ptr<IVideoSink> sink = host_.VideoOutput()) {
      VideoPicture picture;
      picture.width = image.width;
      picture.height = image.height;
      picture.frameNumber = header.frameNumber;
      picture.field = header.field;
      if (image.components == 2) {
        picture.cb = image.planes[0];
        picture.cr = image.planes[1];
      } else {
        picture.y = image.planes[0];
        if (image.components >= 3) {
          picture.cb = image.planes[1];
          picture.cr = image.planes[2];
        }
      }
      sink->Deliver(host_.ChipIndex(), videoMode, picture);
    }
  }

  // Pixels for port 0. A three-component picture: on a chip of a two-chip high-definition decode, its
  // share of the frame (see HighDefinitionShare), else YUY2 at the host block's size. A luma code-stream:
  // its luma plane; a chroma one: interleaved Cb Cr.
  std::vector<std::uint8_t> MemoryPixels(const DecodedImage& image, int videoMode) {
    std::vector<std::uint8_t> out;
    if (image.components >= 3) {
      int width = static_cast<int>(host_.ReadWord(kHostWord(3)) >> 16);
      int height = static_cast<int>(host_.ReadWord(kHostWord(4)) >> 16);
      if (width == 0 || height == 0) {
        width = image.width;
        height = image.height;
      }
      width &= ~1;
      if (IsHighDefinitionMode(videoMode)) return HighDefinitionShare(image, videoMode, width, height);
      out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2, 0);
      const int yw = image.componentWidth[0];
      const int cw = image.componentWidth[1];
      for (int line = 0; line < height; ++line)
        for (int x = 0; x < width; x += 2) {
          std::uint8_t* d = &out[(static_cast<std::size_t>(line) * static_cast<std::size_t>(width) + x) * 2];
          const bool inside =
              line < image.componentHeight[0] && x + 1 < yw && x / 2 < cw && line < image.componentHeight[1];
          if (!inside) {
            d[0] = d[2] = Signed(16);
            d[1] = d[3] = Signed(128);
            continue;
          }
          const std::size_t yi = static_cast<std::size_t>(line) * static_cast<std::size_t>(yw) + x;
          const std::size_t ci = static_cast<std::size_t>(line) * static_cast<std::size_t>(cw) + x / 2;
          d[0] = Signed(image.planes[0][yi]);
          d[1] = Signed(image.planes[1][ci]);
          d[2] = Signed(image.planes[0][yi + 1]);
          d[3] = Signed(image.planes[2][ci]);
        }
    } else if (image.components == 2) {
      out.resize(image.planes[0].size() * 2);
      for (std::size_t i = 0; i < image.planes[0].size(); ++i) {
        out[2 * i] = Signed(image.planes[0][i]);
        out[2 * i + 1] = Signed(i < image.planes[1].size() ? image.planes[1][i] : 128);
      }
    } else {
      out.resize(image.planes[0].size());
      std::transform(image.planes[0].begin(), image.planes[0].end(), out.begin(), Signed);
    }
    return out;
  }

  static bool IsHighDefinitionMode(int videoMode) {
    return videoMode == VIDEOMODE_1080I_LUMA || videoMode == VIDEOMODE_1080I_CHROMA ||
           videoMode == VIDEOMODE_720P_LUMA || videoMode == VIDEOMODE_720P_CHROMA;
  }

  // One chip's share of a three-component picture decoded in the two-chip high-definition codec: width x
  // height bytes, what its DMA channel takes. The luma chip puts out the luma plane. The chroma chip puts
  // out the picture at half its width and height in the layout the host's planar converter reads: rows of
  // interleaved Cb Cr, then the luma rows, both half the picture's width a row; the rest is neutral.
  static std::vector<std::uint8_t> HighDefinitionShare(const DecodedImage& image, int videoMode, int width,
                                                       int height) {
    const auto at = [&image](int component, int x, int y, int across, int down) {
      const int cw = image.componentWidth[component], ch = image.componentHeight[component];
      const std::size_t cx = static_cast<std::size_t>(x) * static_cast<std::size_t>(cw) / across;
      const std::size_t cy = static_cast<std::size_t>(y) * static_cast<std::size_t>(ch) / down;
      return Signed(image.planes[component][cy * static_cast<std::size_t>(cw) + cx]);
    };
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> out(size, Signed(128));
    if (videoMode == VIDEOMODE_1080I_LUMA || videoMode == VIDEOMODE_720P_LUMA) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          out[static_cast<std::size_t>(y) * width + x] = at(0, x, y, width, height);
      return out;
    }
    const int half = width / 2, rows = height / 2;
    std::uint8_t* chroma = out.data();
    std::uint8_t* luma = chroma + static_cast<std::size_t>(half) * rows;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < half; ++x) luma[static_cast<std::size_t>(y) * half + x] = at(0, x, y, half, rows);
      for (int x = 0; x < half / 2; ++x) {
        chroma[static_cast<std::size_t>(y) * half + 2 * x] = at(1, x, y, half / 2, rows);
        chroma[static_cast<std::size_t>(y) * half + 2 * x + 1] = at(2, x, y, half / 2, rows);
      }
    }
    return out;
  }

  FirmwareHost& host_;
  std::vector<std::uint32_t> buffer_;
  std::vector<std::size_t> ends_;  // buffer offsets just past each transfer end
};

}  // namespace

void RunDecoderFirmware(FirmwareHost& host) {
  host.PostBootCode(host.FaultWrongBootCode() ? kBootCodeEncoder : kBootCodeDecoder);
  DecoderLoop(host).Run();
}

}  // namespace board
