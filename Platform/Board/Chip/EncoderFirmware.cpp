// Encoder firmware: after its boot code it codes one picture per field or frame time from the pixel
// interface, or, when the host block says "encode from memory" (word 19 = 0x0016xxxx), one raw frame per
// transfer on port 0; each code-stream goes out of port 1 behind its NRW Header. The parameters are read
// from the record in chip memory before every picture, so live changes apply from the next picture.

#include <algorithm>
#include <chrono>

#include "Platform/Board/Chip/CodeStreamCache.h"
#include "Platform/Board/Chip/EncodePipeline.h"
#include "Platform/Board/Chip/FirmwareHost.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/NrwWords.h"
#include "Platform/Board/Chip/PictureFit.h"
#include "Platform/Board/Chip/PictureSchedule.h"

namespace board {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHostWord(int i) {
  return 0xFFFF0400u + 4u * static_cast<std::uint32_t>(i);
}
constexpr int kPixelPort = 0;
constexpr int kStreamPort = 1;
constexpr auto kIdlePoll = std::chrono::milliseconds(2);
constexpr auto kFrameSettle = std::chrono::milliseconds(5);
constexpr std::size_t kQueuedPictures = 4;
constexpr long kMaxMemoryPixels = 4096L * 4096L;  // largest raw frame the chip codes from memory
constexpr std::size_t kFrameSlackWords =
    1u << 16;  // words past a frame taken before it is coded  // coded pictures port 1 holds for the host
constexpr auto kProgrammingQuiet = std::chrono::milliseconds(20);
constexpr auto kProgrammingLimit = std::chrono::seconds(1);

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A picture whose planes hold what its size says (a source may deliver anything).
bool WellFormed(const VideoPicture& p) {
  if (p.width < 2 || p.height < 1) return false;
  const auto luma = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  return p.y.size() >= luma && p.cb.size() >= luma / 2 && p.cr.size() >= luma / 2;
}

// Weaves two fields into one frame.
void Weave(const VideoPicture& f0, const VideoPicture& f1, VideoPicture& frame) {
  frame.Resize(f0.width, f0.height + f1.height);
  frame.frameNumber = f0.frameNumber;
  frame.field = 0;
  const auto w = static_cast<std::size_t>(f0.width);
  for (int line = 0; line < frame.height; ++line) {
    const VideoPicture& f = line % 2 == 0 ? f0 : f1;
    const auto s = static_cast<std::size_t>(line / 2) * w;
    const auto d = static_cast<std::size_t>(line) * w;
    if (line / 2 >= f.height) break;
    std::copy_n(&f.y[s], w, &frame.y[d]);
    std::copy_n(&f.cb[s / 2], w / 2, &frame.cb[d / 2]);
    std::copy_n(&f.cr[s / 2], w / 2, &frame.cr[d / 2]);
  }
}

// One line of a progressive frame picked as a field.
void FieldOf(const VideoPicture& frame, int parity, VideoPicture& field) {
  field.Resize(frame.width, frame.height / 2);
  field.frameNumber = frame.frameNumber;
  field.field = parity;
  const auto w = static_cast<std::size_t>(frame.width);
  for (int line = 0; line < field.height; ++line) {
    const auto s = static_cast<std::size_t>(2 * line + parity) * w;
    const auto d = static_cast<std::size_t>(line) * w;
    std::copy_n(&frame.y[s], w, &field.y[d]);
    std::copy_n(&frame.cb[s / 2], w / 2, &field.cb[d / 2]);
    std::copy_n(&frame.cr[s / 2], w / 2, &field.cr[d / 2]);
  }
}

int BytesPerPixel(int packingCode) {
  switch (packingCode) {
    case 0x14:
    case 0x17:
      return 1;
    case 0x19:
    case 0x1A:
      return 4;
    default:
      return 2;
  }
}

// A raw frame (chip stream byte order) in one of the packings into an 8-bit 4:2:2 picture.
void UnpackRaw(const std::vector<std::uint32_t>& words, int width, int height, int packing,
               VideoPicture& out) {
  out.Resize(width, height);
  const int code = packing & 0xFF;
  const int shift = 2 * std::min((packing >> 8) & 0xFF, 4);
  const std::size_t bytes = words.size() * 4;
  auto byteAt = [&](std::size_t i) -> int {
    return i < bytes ? static_cast<int>(words[i / 4] >> (24 - 8 * (i % 4)) & 0xFF) : 0;
  };
  const bool wide = code >= 0x18;
  auto sample = [&](std::size_t i) -> std::uint8_t {  // i-th sample of the stream
    if (!wide) return static_cast<std::uint8_t>(byteAt(i));
    const int v = (byteAt(2 * i) | byteAt(2 * i + 1) << 8) >> shift;
    return static_cast<std::uint8_t>(std::min(v, 255));
  };
  const int base = wide ? code - 4 : code;  // the 8-bit packing of the same order
  std::fill(out.cb.begin(), out.cb.end(), 128);
  std::fill(out.cr.begin(), out.cr.end(), 128);
  const std::size_t pairs = static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height);
  const std::size_t rowPairs = static_cast<std::size_t>(width / 2);
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    const std::size_t line = pair / rowPairs;
    const std::size_t x = 2 * (pair % rowPairs);
    const std::size_t y0 = line * static_cast<std::size_t>(width) + x;
    std::uint8_t* yy = &out.y[y0];
    std::uint8_t& u = out.cb[y0 / 2];
    std::uint8_t& v = out.cr[y0 / 2];
    switch (base) {
      case 0x14:  // Y0 Y1
        yy[0] = sample(2 * pair);
        yy[1] = sample(2 * pair + 1);
        break;
      case 0x15:  // Y0 U Y1 V
        yy[0] = sample(4 * pair);
        u = sample(4 * pair + 1);
        yy[1] = sample(4 * pair + 2);
        v = sample(4 * pair + 3);
        break;
      case 0x16:  // Y0 Y1 U V
        yy[0] = sample(4 * pair);
        yy[1] = sample(4 * pair + 1);
        u = sample(4 * pair + 2);
        v = sample(4 * pair + 3);
        break;
      default:  // U V: chroma only
        yy[0] = yy[1] = 16;
        u = sample(2 * pair);
        v = sample(2 * pair + 1);
        break;
    }
  }
}

class EncoderLoop {
 public:
  EncoderLoop(FirmwareHost& host, bool combined)
      : host_(host),
        combined_(combined),
        pipeline_(host.CodingEngines(), [&host](std::vector<std::uint32_t>&& words) {
          host.PushOutput(kStreamPort, std::move(words));
        }) {}
  ~EncoderLoop() {
    if (schedule_) schedule_->Leave(this);
  }

  // booted: when the boot code went out.
  void Run(Clock::time_point booted) {
    // The host programs the parameters once it sees the boot code, beginning with a read of the chip's
    // copy: start coding once it has been at the records since the boot and then left them alone for a
    // while, so that the first picture has the host's settings however late the host comes to it.
    for (;;) {
      const auto now = Clock::now();
      const auto access = host_.LastRecordAccess();
      if (now - booted >= kProgrammingLimit || (access >= booted && now - access >= kProgrammingQuiet)) break;
      if (!host_.WaitUntil(now + kIdlePoll)) return;
    }
    while (!host_.Stopping()) {
      host_.ServiceMailbox();
      const bool fromMemory = (host_.ReadWord(kHostWord(19)) >> 16) == 0x0016;
      if (fromMemory ? !StepMemory() : !StepVideo()) {
        if (!host_.WaitUntil(Clock::now() + kIdlePoll)) return;
      }
    }
  }

 private:
  // The combined-image firmware codes live video from its own record; coding from memory, it takes the
  // 240-byte record that the host programs for that function.
  EncoderSettings Settings(bool fromMemory) {
    if (combined_ && !fromMemory) {
      const auto bytes = host_.ReadBytes(kCombinedRecordAddress, kCombinedRecordBytes);
      return SettingsFromCombinedRecord(bytes.data());
    }
    const auto bytes = host_.ReadBytes(kEncoderRecordAddress, kEncoderRecordBytes);
    return SettingsFromEncoderRecord(bytes.data());
  }

  // Codes picture on the pipeline; its words go out of port 1 in order. busyStart is when the firmware
  // began to prepare it; threads, the OpenJPEG threads of its coding.
  void Emit(VideoPicture picture, const EncoderSettings& s, std::uint32_t frameNumber, int field,
            Clock::time_point busyStart, int threads) {
    FirmwareHost& host = host_;
    const double preparation = Seconds(Clock::now() - busyStart);
    pipeline_.Submit([&host, picture = std::move(picture), s, frameNumber, field, preparation, threads] {
      const auto jobStart = Clock::now();
      double codec = 0;
      std::vector<std::uint8_t> stream;
      std::vector<std::uint32_t> words;
      if (const std::uint32_t fixedPayload = host.FaultPayloadBytes(); fixedPayload != 0) {
        stream.resize(fixedPayload);
        for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = PayloadPatternByte(i);
      } else if (!EncodeOrReuse(host.CodeStreams(), picture, ComponentsOf(s.videoMode), s, threads, stream,
                                &codec)) {
        host.CountDropped(1);
        return words;
      }
      words.reserve(4 + stream.size() / 4 + 1);
      if (!s.suppressHeader) {
        NrwWords header;
        header.field = field;
        header.frameNumber = frameNumber;
        header.payloadForm = !stream.empty() && stream[0] == 0xFF ? 1 : 2;
        header.videoMode = static_cast<std::uint8_t>(s.videoMode);
        header.chipByte10 = static_cast<std::uint8_t>(host.ChipIndex());
        header.chipByte11 = static_cast<std::uint8_t>(s.streamFormat & 7);
        header.payloadWords = static_cast<std::uint32_t>((stream.size() + 3) / 4);
        header.AppendTo(words);
      }
      AppendPayloadWords(stream, words);
      host.CountEncoded(codec, preparation + Seconds(Clock::now() - jobStart));
      return words;
    });
  }

  // From memory: one raw frame per transfer on port 0, of the size and packing in the host block.
  bool StepMemory() {
    const std::uint32_t packing = host_.ReadWord(kHostWord(0)) >> 16;
    const int width = static_cast<int>(host_.ReadWord(kHostWord(3)) >> 16);
    const int height = static_cast<int>(host_.ReadWord(kHostWord(4)) >> 16);
    if (width < 2 || height < 1 || static_cast<long>(width) * height > kMaxMemoryPixels) {
      // No frame size the chip can take: what comes in is dropped.
      bool boundary = false;
      std::vector<std::uint32_t> sink(std::min<std::size_t>(1 << 16, host_.InputAvailable(kPixelPort)));
      return host_.TakeInput(kPixelPort, sink.data(), sink.size(), boundary) > 0 || boundary;
    }
    const std::size_t frameWords =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
             static_cast<std::size_t>(BytesPerPixel(static_cast<int>(packing & 0xFF))) +
         3) /
        4;
    // Take what came, up to the end of the transfer or a frame and a little more.
    const std::size_t limit = frameWords + kFrameSlackWords;
    bool boundary = false;
    const std::size_t want =
        std::min(limit > frame_.size() ? limit - frame_.size() : 0, host_.InputAvailable(kPixelPort));
    const std::size_t old = frame_.size();
    frame_.resize(old + want);
    const std::size_t got = host_.TakeInput(kPixelPort, frame_.data() + old, want, boundary);
    frame_.resize(old + got);
    const bool settled =
        frame_.size() >= frameWords && Clock::now() - host_.LastInputTime(kPixelPort) > kFrameSettle;
    if (boundary || frame_.size() >= limit || settled) {
      if (frame_.empty()) return got > 0 || boundary;
      const auto start = Clock::now();
      std::vector<std::uint32_t> words(
          frame_.begin(), frame_.begin() + static_cast<long>(std::min(frameWords, frame_.size())));
      if (boundary || settled)
        frame_.clear();
      else
        frame_.erase(frame_.begin(), frame_.begin() + static_cast<long>(frameWords));
      VideoPicture picture;
      UnpackRaw(words, width, height, static_cast<int>(packing), picture);
      Emit(std::move(picture), Settings(true), memoryFrames_++, 0, start, host_.CodecThreads());
      return true;
    }
    return got > 0;
  }

  // From the pixel interface: the latest complete field or frame of the source, at its picture rate.
  bool StepVideo() {
    const std::shared_ptr<IVideoSource> source = host_.VideoInput();
    if (!source) return false;
    const EncoderSettings s = Settings(false);
    const VideoTiming timing = TimingOf(source->Standard());
    const ModeGeometry g = GeometryOf(s.videoMode, timing);
    const int stride = !g.field && timing.interlaced ? 2 : 1;
    // Only the luma and chroma halves of a two-chip mode are genlocked; a chip coding whole pictures keeps
    // its own schedule, so that it never waits for another chip that happens to see the same source.
    const bool paired = ComponentsOf(s.videoMode) != ComponentSet::Yuv422;
    if (source.get() != scheduledSource_ || stride != scheduledStride_ || paired != scheduledPaired_) {
      if (schedule_) schedule_->Leave(this);
      schedule_ = paired ? PictureSchedule::For(source.get(), stride) : std::make_shared<PictureSchedule>();
      scheduledSource_ = source.get();
      scheduledStride_ = stride;
      scheduledPaired_ = paired;
      lastIndex_ = -1;
    }
    if (host_.OutputPictures(kStreamPort) >= kQueuedPictures ||
        pipeline_.InFlight() >= static_cast<std::size_t>(pipeline_.Workers())) {
      // The host is late: code nothing until it has read; the pictures meanwhile are skipped.
      schedule_->Touch(this);
      host_.WaitUntil(Clock::now() + kIdlePoll);
      return true;
    }
    const auto unit = std::chrono::nanoseconds(timing.picturePeriod100ns * 100 * stride);

    const auto now = Clock::now();
    const auto sinceEpoch = now - source->Epoch();
    const std::int64_t latest = sinceEpoch < unit ? -1 : static_cast<std::int64_t>(sinceEpoch / unit) - 1;
    const std::optional<std::uint64_t> next = schedule_->Next(this, latest);
    if (!next) {
      const auto due = source->Epoch() + unit * (latest + 2);
      host_.WaitUntil(due);
      return true;
    }
    const auto n = static_cast<std::int64_t>(*next);
    if (lastIndex_ >= 0 && n > lastIndex_ + 1)
      host_.CountDropped(static_cast<std::uint64_t>(n - lastIndex_ - 1));
    lastIndex_ = n;

    // The camera's picture n, as the pixel interface delivers it.
    VideoPicture raw;
    std::uint32_t frameNumber = 0;
    int field = 0;
    if (stride == 2) {
      VideoPicture f0, f1;
      source->Picture(2 * *next, f0);
      source->Picture(2 * *next + 1, f1);
      if (WellFormed(f0) && WellFormed(f1) && f0.width == f1.width) Weave(f0, f1, raw);
      frameNumber = f0.frameNumber;
    } else if (g.field && !timing.interlaced) {
      // Fields from a progressive source: one field per source frame, of alternating parity.
      VideoPicture frame;
      source->Picture(*next, frame);
      if (WellFormed(frame) && frame.height >= 2) FieldOf(frame, static_cast<int>(*next % 2), raw);
      frameNumber = static_cast<std::uint32_t>(*next / 2);
      field = raw.field;
    } else {
      source->Picture(*next, raw);
      frameNumber = raw.frameNumber;
      field = raw.field;
    }
    if (!WellFormed(raw)) {
      host_.CountDropped(1);
      return true;
    }
    const auto start = Clock::now();
    VideoPicture picture;
    if (raw.width == g.width && raw.height == g.height) {
      picture = std::move(raw);
    } else {
      picture.Resize(g.width, g.height);
      Fit(raw, picture);
    }
    picture.frameNumber = frameNumber;
    picture.field = field;
    // The first picture after a boot takes all of the chip's OpenJPEG threads: a host that has just booted
    // the chip waits for it, and the engines are idle. Later pictures take one thread of their engine each.
    Emit(std::move(picture), s, frameNumber, g.field ? field : 0, start,
         firstPicture_ ? host_.CodecThreads() : 1);
    firstPicture_ = false;
    return true;
  }

  FirmwareHost& host_;
  const bool combined_;
  EncodePipeline pipeline_;  // its workers use only the host
  std::vector<std::uint32_t> frame_;
  std::uint32_t memoryFrames_ = 0;
  std::shared_ptr<PictureSchedule> schedule_;
  const IVideoSource* scheduledSource_ = nullptr;
  int scheduledStride_ = 0;
  bool scheduledPaired_ = false;
  std::int64_t lastIndex_ = -1;
  bool firstPicture_ = true;
};

}  // namespace

void RunEncoderFirmware(FirmwareHost& host, bool combinedRecord) {
  host.EnableMailbox();
  const auto booted = Clock::now();
  host.PostBootCode(host.FaultWrongBootCode() ? kBootCodeDecoder : kBootCodeEncoder);
  EncoderLoop(host, combinedRecord).Run(booted);
}

}  // namespace board
