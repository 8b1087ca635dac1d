// The firmware at work, driven through the ports as the driver's transfer engine does: fields from the video
// input out of port 1 with their NRW Header (checked with the outside decoder), raw frames from memory, a
// code-stream decoded to memory and to the video output, and the two-chip high-definition pair whose
// frame-file merge decodes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/Chip/VideoSink.h"
#include "Platform/Board/Chip/tests/ChipDriver.h"
#include "Platform/Testing/TestEnvironment.h"

namespace board {
namespace {

using namespace std::chrono_literals;
using testing::ChipDriver;

constexpr std::uint32_t kHostWord(int i) {
  return 0xFFFF0400u + 4u * static_cast<std::uint32_t>(i);
}

struct Segment {
  std::vector<std::uint32_t> header;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> Bytes() const {  // the header and payload as a sample carries them
    std::vector<std::uint8_t> out = ChipDriver::Bytes(header);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }
};

// Reads one encoded picture from port 1 as the engine does: header by PIO, then the payload through slot 0
// by DMA (all but the last 80 words) and the last 80 words by PIO.
std::optional<Segment> PullPicture(CodecChip& chip, ChipDriver& driver) {
  auto header = driver.ReadHeader(1, 3000ms);
  if (!header) return std::nullopt;
  const std::size_t words = (*header)[3];
  const std::size_t dma = words > 80 ? words - 80 : 0;
  driver.OpenSlot(0, 1);
  auto body = driver.Pull(0, dma, 3000ms);
  driver.CloseSlot(0);
  if (!body) return std::nullopt;
  for (std::size_t i = dma; i < words; ++i) {
    while (driver.Level(1) == 0) std::this_thread::sleep_for(100us);
    body->push_back(chip.ReadHostRegister(0x04));
  }
  return Segment{*header, ChipDriver::Bytes(*body)};
}

// Pushes a sample into port 1 through slot 1 and ends the transfer, as a decode input request does.
void PushSample(ChipDriver& driver, const std::vector<std::uint8_t>& sample) {
  driver.OpenSlot(1, 1);
  ASSERT_TRUE(driver.Push(1, ChipDriver::BigEndianWords(sample.data(), sample.size()), 3000ms));
  driver.CloseSlot(1);
}

std::filesystem::path WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const auto path = ztc::testing::WorkDir() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Decodes a code-stream file with the outside decoder and returns its first component as 8-bit samples.
std::optional<std::vector<std::uint8_t>> OutsideDecodeLuma(const std::filesystem::path& input, int& width,
                                                           int& height) {
  const auto output = ztc::testing::WorkDir() / "decoded.pgx";
  const std::string command =
      "opj_decompress -i '" + input.string() + "' -o '" + output.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(ztc::testing::WorkDir() / "decoded_0.pgx", std::ios::binary);
  std::string pg, ml, sign;
  int precision = 0;
  in >> pg >> ml >> sign >> precision >> width >> height;
  in.get();
  if (!in || pg != "PG") return std::nullopt;
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (auto& s : samples) {
    int v = in.get();
    if (precision > 8) v = (v << 8 | in.get()) >> (precision - 8);
    s = static_cast<std::uint8_t>(v);
  }
  if (!in) return std::nullopt;
  return samples;
}

std::size_t FindMarker(const std::vector<std::uint8_t>& s, std::uint8_t marker, std::size_t from = 0) {
  for (std::size_t i = from; i + 1 < s.size(); ++i)
    if (s[i] == 0xFF && s[i + 1] == marker) return i;
  return std::string::npos;
}

class ChipCodingTest : public ::testing::Test {
 protected:
  void BootEncoder(CodecChip& c, const tZtcKelEncoderType2Parms& record) {
    ChipDriver d(c);
    ASSERT_TRUE(d.Boot(BuildRawFirmwareImage(FirmwareKind::Encoder), false, kBootCodeEncoder));
    ASSERT_TRUE(d.ProgramEncoderRecord(record));
  }

  CodecChip chip{CodecChipConfig{.index = 1}};
  ChipDriver driver{chip};
};

TEST_F(ChipCodingTest, NtscFieldFromTheVideoInputDecodesWithItsFrameCounter) {
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Ntsc);
  chip.SetVideoInput(source);
  BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_NTSC));
  auto field = PullPicture(chip, driver);
  ASSERT_TRUE(field);
  const auto& h = field->header;
  EXPECT_TRUE(h[0] == 0xFFFFFFF0 || h[0] == 0xFFFFFFF1);
  EXPECT_EQ(h[2] >> 24, 1u);           // the payload starts with FF
  EXPECT_EQ((h[2] >> 16) & 0xFF, 0u);  // NTSC
  EXPECT_LE(field->payload.size(), 32768u + 3);
  const auto& cs = field->payload;
  ASSERT_GE(cs.size(), 4u);
  EXPECT_EQ(cs[0], 0xFF);
  EXPECT_EQ(cs[1], 0x4F);
  // One tile-part whose length is 0 (runs to EOC), and no TLM.
  const std::size_t sot = FindMarker(cs, 0x90);
  ASSERT_NE(sot, std::string::npos);
  EXPECT_EQ(ChipDriver::Be32(&cs[sot + 6]), 0u);
  EXPECT_GT(FindMarker(cs, 0x55), sot);  // in the main header, FF 55 would be a TLM

  const auto file = WriteFile("field.j2c", cs.data(), cs.size());
  int width = 0, height = 0;
  const auto luma = OutsideDecodeLuma(file, width, height);
  ASSERT_TRUE(luma) << "opj_decompress failed";
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 244);
  const auto counter = ReadFrameCounter(luma->data(), width, height, width, 480);
  ASSERT_TRUE(counter);
  EXPECT_EQ(*counter, h[1]);  // the header's frame number is the source's

  // The next pictures follow at the field rate with running numbers.
  auto next = PullPicture(chip, driver);
  ASSERT_TRUE(next);
  EXPECT_GE(next->header[1], h[1]);
  EXPECT_FALSE(next->header[0] == h[0] && next->header[1] == h[1]);
}

TEST_F(ChipCodingTest, TwoCapturesOnOneSourceDoNotWaitForEachOther) {
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Ntsc);
  CodecChip other{CodecChipConfig{.index = 0}};
  chip.SetVideoInput(source);
  other.SetVideoInput(source);
  BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_NTSC));
  BootEncoder(other, DefaultEncoderParms(VIDEOMODE_NTSC));
  // The other chip's host never reads: its port fills, this chip goes on.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(PullPicture(chip, driver)) << i;
}

// A chip that reuses its code-streams sends the first field's code-stream again behind each later field's own
// header; a chip that does not codes every field of the moving pattern anew.
TEST_F(ChipCodingTest, ReusedCodeStreamFollowsEachFieldsOwnHeader) {
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Ntsc);
  CodecChip reusing{CodecChipConfig{.index = 0, .reuseCodeStreams = true}};
  ChipDriver reusingDriver(reusing);
  chip.SetVideoInput(source);
  reusing.SetVideoInput(source);
  BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_NTSC));
  BootEncoder(reusing, DefaultEncoderParms(VIDEOMODE_NTSC));
  std::vector<Segment> kept, coded;
  for (int i = 0; i < 7; ++i) {
    auto a = PullPicture(reusing, reusingDriver);
    auto b = PullPicture(chip, driver);
    ASSERT_TRUE(a && b) << i;
    kept.push_back(*a);
    coded.push_back(*b);
  }
  // The two fields of a frame carry one frame number: the numbers compared are a frame apart.
  for (std::size_t i = 1; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].payload, kept[0].payload) << i;
    EXPECT_EQ(kept[i].header[3], kept[0].header[3]) << i;
    if (i >= 2) {
      EXPECT_NE(kept[i].header[1], kept[i - 2].header[1]) << i;  // each field keeps its own number
    }
  }
  ASSERT_GE(kept[0].payload.size(), 2u);
  EXPECT_EQ(kept[0].payload[0], 0xFF);
  EXPECT_EQ(kept[0].payload[1], 0x4F);
  EXPECT_NE(coded[4].payload, coded[6].payload);
}

// A source that claims a size its planes do not have.
class MalformedSource : public IVideoSource {
 public:
  VideoStandard Standard() const override { return VideoStandard::Ntsc; }
  std::chrono::steady_clock::time_point Epoch() const override { return epoch_; }
  void Picture(std::uint64_t, VideoPicture& out) const override {
    out = VideoPicture{};
    out.width = 720;
    out.height = 240;
    out.y.resize(100);
  }

 private:
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

TEST_F(ChipCodingTest, MalformedPicturesFromTheSourceAreSkipped) {
  chip.SetVideoInput(std::make_shared<MalformedSource>());
  BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_DEINTERLACED_NTSC));
  EXPECT_FALSE(driver.ReadHeader(1, 200ms));
  EXPECT_GT(chip.Statistics().picturesDropped, 0u);
  chip.SetVideoInput(std::make_shared<TestPatternSource>(VideoStandard::Ntsc));
  EXPECT_TRUE(PullPicture(chip, driver));
}

TEST_F(ChipCodingTest, RecordFieldsReachTheCodeStream) {
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Pal);
  chip.SetVideoInput(source);
  tZtcKelEncoderType2Parms record = DefaultEncoderParms(VIDEOMODE_DEINTERLACED_PAL);
  record.precision = 2;  // 12-bit
  record.transformLevels = 3;
  record.codeBlockSize = 2;                           // 64x64
  record.waveletKernel = 1;                           // 5/3 reversible
  record.progressionOrder = 4;                        // CPRL
  record.codeStreamFormat = STREAMFORMAT_JP2 | 0x20;  // JP2, SOP
  BootEncoder(chip, record);
  auto frame = PullPicture(chip, driver);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->header[2] >> 24, 2u);  // a JP2 file does not start with FF
  EXPECT_EQ((frame->header[2] >> 16) & 0xFF, 9u);
  EXPECT_EQ(frame->header[0], 0xFFFFFFF0u);  // frames are F0
  const auto& p = frame->payload;
  const long start = FindCodeStream(p.data(), p.size());
  ASSERT_GT(start, 0);
  const std::size_t siz = FindMarker(p, 0x51, static_cast<std::size_t>(start));
  EXPECT_EQ(ChipDriver::Be32(&p[siz + 6]), 720u);
  EXPECT_EQ(ChipDriver::Be32(&p[siz + 10]), 576u);
  EXPECT_EQ(p[siz + 40], 11u);  // Ssiz: 12 bits unsigned
  const std::size_t cod = FindMarker(p, 0x52, static_cast<std::size_t>(start));
  EXPECT_EQ(p[cod + 4] & 0x02, 0x02);  // SOP
  EXPECT_EQ(p[cod + 5], 4u);           // CPRL
  EXPECT_EQ(p[cod + 9], 3u);           // levels
  EXPECT_EQ(p[cod + 10], 4u);          // 64 wide
  EXPECT_EQ(p[cod + 11], 4u);          // 64 high
  EXPECT_EQ(p[cod + 13], 1u);          // 5/3 reversible
  DecodedImage image;
  ASSERT_TRUE(DecodeCodeStream(p.data(), p.size(), 2, image));
  EXPECT_EQ(image.components, 3);
  EXPECT_EQ(ReadFrameCounter(image.planes[0].data(), 720, 576, 720, 576), frame->header[1]);
}

TEST_F(ChipCodingTest, CombinedImageFirmwareCodesFromItsOwnRecord) {
  chip.SetVideoInput(std::make_shared<TestPatternSource>(VideoStandard::Pal));
  ASSERT_TRUE(driver.Boot(BuildCombinedEncoderImage(), true, kBootCodeEncoder));
  // The driver's combined write: the masked bytes of the converted record over the chip's copy.
  tZtcKelEncoderType2Parms record = DefaultEncoderParms(VIDEOMODE_PAL);
  record.progressionOrder = 2;  // RPCL
  record.transformLevels = 2;
  const auto converted = CombinedRecordChipForm(record);
  auto copy = ChipDriver::Bytes(driver.ReadMemory(kCombinedRecordAddress, 121));
  for (std::size_t i = 0; i < 482; ++i)
    if (i <= 49 || (i >= 316 && i <= 351) || i >= 480) copy[i] = converted[i];
  ASSERT_TRUE(
      driver.WriteMemoryVerified(kCombinedRecordAddress, ChipDriver::BigEndianWords(copy.data(), 484)));
  auto field = PullPicture(chip, driver);
  ASSERT_TRUE(field);
  EXPECT_EQ((field->header[2] >> 16) & 0xFF, 1u);
  const auto& p = field->payload;
  const std::size_t cod = FindMarker(p, 0x52);
  EXPECT_EQ(p[cod + 5], 2u);
  EXPECT_EQ(p[cod + 9], 2u);
  const std::size_t siz = FindMarker(p, 0x51);
  EXPECT_EQ(ChipDriver::Be32(&p[siz + 10]), 288u);
}

TEST_F(ChipCodingTest, RawFrameFromMemoryIsEncodedPerTransfer) {
  BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_CUSTOM));
  driver.WriteWord(kHostWord(19), 0x00160000);
  driver.WriteWord(kHostWord(0), 0x00150000);  // 8-bit YUY2
  driver.WriteWord(kHostWord(3), 720u << 16);
  driver.WriteWord(kHostWord(4), 480u << 16);
  VideoPicture frame;
  TestPatternSource::RenderFrame(VideoStandard::Ntsc, 4321, frame);
  std::vector<std::uint8_t> yuy2(720 * 480 * 2);
  for (std::size_t i = 0; i < 720u * 480u / 2; ++i) {
    yuy2[4 * i] = frame.y[2 * i];
    yuy2[4 * i + 1] = frame.cb[i];
    yuy2[4 * i + 2] = frame.y[2 * i + 1];
    yuy2[4 * i + 3] = frame.cr[i];
  }
  driver.OpenSlot(0, 0);
  ASSERT_TRUE(driver.Push(0, ChipDriver::BigEndianWords(yuy2.data(), yuy2.size()), 3000ms));
  driver.CloseSlot(0);
  auto picture = PullPicture(chip, driver);
  ASSERT_TRUE(picture);
  EXPECT_EQ((picture->header[2] >> 16) & 0xFF, 4u);
  EXPECT_EQ(picture->header[1], 0u);  // the first frame since the boot
  DecodedImage image;
  ASSERT_TRUE(DecodeCodeStream(picture->payload.data(), picture->payload.size(), 2, image));
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(ReadFrameCounter(image.planes[0].data(), 720, 480, 720, 480), 4321u);
}

// A code-stream of a test-pattern field, as a sample with the chip's header or with one the driver built.
std::vector<std::uint8_t> FieldSample(std::uint32_t frame, bool driverBuiltHeader) {
  VideoPicture field;
  TestPatternSource(VideoStandard::Ntsc).Picture(2 * frame, field);
  VideoPicture padded;
  padded.Resize(720, 244);
  std::fill(padded.y.begin(), padded.y.end(), 16);
  std::fill(padded.cb.begin(), padded.cb.end(), 128);
  std::fill(padded.cr.begin(), padded.cr.end(), 128);
  std::copy(field.y.begin(), field.y.end(), padded.y.begin());
  std::copy(field.cb.begin(), field.cb.end(), padded.cb.begin());
  std::copy(field.cr.begin(), field.cr.end(), padded.cr.begin());
  std::vector<std::uint8_t> cs;
  EXPECT_TRUE(EncodePicture(padded, ComponentSet::Yuv422, EncoderSettings{}, 2, cs));
  const std::uint32_t words = static_cast<std::uint32_t>((cs.size() + 3) / 4);
  // Built headers carry form 2 and the sample's length in bytes in word 3.
  const std::vector<std::uint32_t> header = {
      0xFFFFFFF0, frame, driverBuiltHeader ? 0x02000000u : 0x01000000u,
      driverBuiltHeader ? static_cast<std::uint32_t>(cs.size()) : words};
  std::vector<std::uint8_t> sample = ChipDriver::Bytes(header);
  sample.insert(sample.end(), cs.begin(), cs.end());
  return sample;
}

TEST_F(ChipCodingTest, DecodesSamplesToSignedYuy2InMemory) {
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  driver.WriteWord(kHostWord(19), 0x00100000);
  driver.WriteWord(kHostWord(3), 720u << 16);
  driver.WriteWord(kHostWord(4), 243u << 16);
  for (bool built : {false, true}) {
    SCOPED_TRACE(built);
    const std::uint32_t frame = built ? 77 : 76;
    PushSample(driver, FieldSample(frame, built));
    driver.OpenSlot(0, 0);
    const std::size_t words = 720 * 243 * 2 / 4;
    auto pixels = driver.Pull(0, words - 80, 3000ms);
    driver.CloseSlot(0);
    ASSERT_TRUE(pixels);
    for (int i = 0; i < 80; ++i) pixels->push_back(chip.ReadHostRegister(0x00));
    EXPECT_EQ(driver.Level(0), 0u);  // exactly width x height x 2 bytes
    const auto bytes = ChipDriver::Bytes(*pixels);
    std::vector<std::uint8_t> luma(720 * 243);
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<std::uint8_t>(bytes[2 * i] ^ 0x80);
    EXPECT_EQ(ReadFrameCounter(luma.data(), 720, 243, 720, 480), frame);
  }
  EXPECT_EQ(chip.Statistics().picturesDecoded, 2u);
}

// A whole 720p picture (three components, as an MXF file carries it) decoded to memory by each chip of
// the two-chip high-definition codec: the chroma chip (mode 6) puts out the picture at half size, rows of
// Cb Cr then the luma rows, 640 bytes a row; the luma chip (mode 5) the luma plane. Each share is 1280 x
// 720 bytes, what its DMA channel takes, so nothing is left in the port for the next frame.
TEST_F(ChipCodingTest, DecodesAWhole720pPictureToEachChipsShareOfTheHighDefinitionFrame) {
  // Left half light and bluish, right half dark and reddish.
  VideoPicture picture;
  picture.Resize(1280, 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const bool left = x < 640;
      picture.y[static_cast<std::size_t>(y) * 1280 + x] = left ? 200 : 50;
      if (x % 2 == 0) {
        picture.cb[static_cast<std::size_t>(y) * 640 + x / 2] = left ? 170 : 90;
        picture.cr[static_cast<std::size_t>(y) * 640 + x / 2] = left ? 60 : 190;
      }
    }
  std::vector<std::uint8_t> cs;
  ASSERT_TRUE(EncodePicture(picture, ComponentSet::Yuv422, EncoderSettings{}, 2, cs));
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  driver.WriteWord(kHostWord(19), 0x00100000);
  driver.WriteWord(kHostWord(3), 1280u << 16);
  driver.WriteWord(kHostWord(4), 720u << 16);
  const auto near = [](std::uint8_t signedValue, int expected) {
    return std::abs((signedValue ^ 0x80) - expected) <= 6;
  };
  for (std::uint32_t mode : {6u, 5u}) {
    SCOPED_TRACE(mode);
    std::vector<std::uint8_t> sample = ChipDriver::Bytes(
        {0xFFFFFFF0, 1, 0x01000000u | mode << 16, static_cast<std::uint32_t>((cs.size() + 3) / 4)});
    sample.insert(sample.end(), cs.begin(), cs.end());
    sample.resize((sample.size() + 3) / 4 * 4);
    PushSample(driver, sample);
    driver.OpenSlot(0, 0);
    auto pixels = driver.Pull(0, 1280 * 720 / 4, 3000ms);
    driver.CloseSlot(0);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(driver.Level(0), 0u);
    const auto bytes = ChipDriver::Bytes(*pixels);
    if (mode == 5) {
      for (const int x : {0, 639, 640, 1279}) {
        EXPECT_TRUE(near(bytes[700 * 1280 + x], x < 640 ? 200 : 50)) << x;
      }
      continue;
    }
    const std::uint8_t* luma = bytes.data() + 640 * 360;
    for (const int y : {0, 359}) {
      for (const int x : {0, 319, 320, 639}) {
        EXPECT_TRUE(near(luma[y * 640 + x], x < 320 ? 200 : 50)) << x << "," << y;
      }
      for (const int pair : {0, 159, 160, 319}) {
        EXPECT_TRUE(near(bytes[y * 640 + 2 * pair], pair < 160 ? 170 : 90)) << pair << "," << y;
        EXPECT_TRUE(near(bytes[y * 640 + 2 * pair + 1], pair < 160 ? 60 : 190)) << pair << "," << y;
      }
    }
  }
}

TEST_F(ChipCodingTest, DecodesToTheVideoOutputWithoutAMemoryTarget) {
  const auto sink = std::make_shared<VideoSink>();
  chip.SetVideoOutput(sink);
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  // Garbage ahead of the header is skipped.
  std::vector<std::uint8_t> sample = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto field = FieldSample(500, false);
  sample.insert(sample.end(), field.begin(), field.end());
  PushSample(driver, sample);
  const auto deadline = testing::Clock::now() + 3s;
  while (sink->Count() == 0 && testing::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(sink->Count(1), 1u);
  const auto last = sink->Last(1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->picture.frameNumber, 500u);
  EXPECT_EQ(ReadFrameCounter(last->picture.y.data(), 720, 244, 720, 480), 500u);
  EXPECT_EQ(driver.Level(0), 0u);  // nothing for the host
}

TEST_F(ChipCodingTest, BadInputIsDroppedAndTheChipGoesOn) {
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  driver.WriteWord(kHostWord(19), 0x00100000);
  driver.WriteWord(kHostWord(3), 720u << 16);
  driver.WriteWord(kHostWord(4), 243u << 16);
  // A header whose count is absurd and whose payload is no code-stream, then a good sample.
  std::vector<std::uint8_t> junk = ChipDriver::Bytes({0xFFFFFFF1, 1, 0x01000000, 0xFFFFFFFF});
  junk.resize(junk.size() + 4000, 0x5A);
  PushSample(driver, junk);
  PushSample(driver, FieldSample(88, false));
  driver.OpenSlot(0, 0);
  auto pixels = driver.Pull(0, 720 * 243 * 2 / 4, 3000ms);
  driver.CloseSlot(0);
  ASSERT_TRUE(pixels);
  const auto bytes = ChipDriver::Bytes(*pixels);
  std::vector<std::uint8_t> luma(720 * 243);
  for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<std::uint8_t>(bytes[2 * i] ^ 0x80);
  EXPECT_EQ(ReadFrameCounter(luma.data(), 720, 243, 720, 480), 88u);
  EXPECT_EQ(chip.Statistics().decodeErrors, 1u);

  // An encoder told a frame size it cannot take drops what comes in.
  CodecChip encoder{CodecChipConfig{.index = 0}};
  ChipDriver encoderDriver(encoder);
  BootEncoder(encoder, DefaultEncoderParms(VIDEOMODE_CUSTOM));
  encoderDriver.WriteWord(kHostWord(19), 0x00160000);
  encoderDriver.WriteWord(kHostWord(3), 0xFFFFu << 16);
  encoderDriver.WriteWord(kHostWord(4), 0xFFFFu << 16);
  encoderDriver.OpenSlot(0, 0);
  ASSERT_TRUE(encoderDriver.Push(0, std::vector<std::uint32_t>(100000, 7), 3000ms));
  encoderDriver.CloseSlot(0);
  EXPECT_FALSE(encoderDriver.ReadHeader(1, 200ms));
  EXPECT_EQ(encoderDriver.Level(0), 0u);
}

// The frame-file merge of the stream file checker: luma main header with a three-component SIZ, then the
// luma tile data and the chroma tile data, behind the fixed 85-byte JP2 preamble.
std::vector<std::uint8_t> MergeLumaChroma(const std::vector<std::uint8_t>& L,
                                          const std::vector<std::uint8_t>& C) {
  static const std::uint8_t kPreamble[85] = {
      0,    0,    0,   0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0,   0,   0,    0x14, 'f',
      't',  'y',  'p', 'j',  'p',  '2',  ' ',  0,    0,    0,    0,    'j',  'p', '2', ' ',  0,    0,
      0,    0x2D, 'j', 'p',  '2',  'h',  0,    0,    0,    0x16, 'i',  'h',  'd', 'r', 0,    0,    0x02,
      0x1C, 0,    0,   0x07, 0x80, 0,    3,    8,    7,    0,    0,    0,    0,   0,   0x0F, 'c',  'o',
      'l',  'r',  1,   0,    0,    0,    0,    0,    0x12, 0,    0,    0,    0,   'j', 'p',  '2',  'c'};
  std::vector<std::uint8_t> luma = L;
  const std::size_t s = FindMarker(luma, 0x51);
  luma[s + 3] = 0x2F;
  luma[s + 39] = 3;
  std::vector<std::uint8_t> out(kPreamble, kPreamble + 85);
  out.insert(out.end(), luma.begin() + 16, luma.begin() + static_cast<long>(s + 43));
  const std::size_t t = FindMarker(C, 0x51);
  out.insert(out.end(), C.begin() + static_cast<long>(t + 40), C.begin() + static_cast<long>(t + 46));
  const std::size_t e = FindMarker(luma, 0xD9);
  out.insert(out.end(), luma.begin() + static_cast<long>(s + 43), luma.begin() + static_cast<long>(e));
  const std::size_t d = FindMarker(C, 0x93) + 2;
  out.insert(out.end(), C.begin() + static_cast<long>(d), C.end());
  return out;
}

TEST_F(ChipCodingTest, TwoChipHdPairCarriesOneFrameAndMergesIntoADecodableFile) {
  CodecChip& luma = chip;  // chip 1
  CodecChip chroma{CodecChipConfig{.index = 0}};
  ChipDriver chromaDriver(chroma);
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Hd1080i);
  luma.SetVideoInput(source);
  chroma.SetVideoInput(source);
  tZtcKelEncoderType2Parms record = DefaultEncoderParms(VIDEOMODE_1080I_CHROMA);
  record.progressionOrder = 4;  // CPRL, so the checker merges
  record.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 100000);
  BootEncoder(chroma, record);
  record.videoMode = VIDEOMODE_1080I_LUMA;
  BootEncoder(luma, record);

  // The chips hold the same fields in the same order, whichever started first and however late the host is.
  const auto deadline = testing::Clock::now() + 60s;
  while (luma.Statistics().picturesEncoded < 4 && testing::Clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  std::optional<Segment> c, l;
  for (int i = 0; i < 6; ++i) {
    c = PullPicture(chroma, chromaDriver);
    l = PullPicture(luma, driver);
    ASSERT_TRUE(c && l);
    ASSERT_EQ(c->header[1], l->header[1]) << i;
    ASSERT_EQ(c->header[0], l->header[0]) << i;
  }
  EXPECT_EQ((c->header[2] >> 16) & 0xFF, 3u);
  EXPECT_EQ((l->header[2] >> 16) & 0xFF, 2u);
  // Chroma: two components on the full image grid, sub-sampled 2:1 horizontally.
  const auto cb = c->Bytes();
  const std::size_t t = FindMarker(cb, 0x51);
  EXPECT_EQ(ChipDriver::Be32(&cb[t + 6]), 1920u);
  EXPECT_EQ(cb[t + 39], 2u);
  EXPECT_EQ(cb[t + 41], 2u);  // XRsiz
  EXPECT_EQ(cb[t + 42], 1u);  // YRsiz

  const auto merged = MergeLumaChroma(l->Bytes(), cb);
  DecodedImage image;
  ASSERT_TRUE(DecodeCodeStream(merged.data(), merged.size(), 4, image));
  ASSERT_EQ(image.components, 3);
  EXPECT_EQ(image.componentWidth[1], 960);
  EXPECT_EQ(ReadFrameCounter(image.planes[0].data(), 1920, 540, 1920, 1080), l->header[1]);
  // The chroma of the merged file is the chroma chip's: the counter row is neutral grey there.
  EXPECT_NEAR(image.planes[1][static_cast<std::size_t>(12) * 960 + 100], 128, 12);

  // And the outside decoder reads the merged code-stream.
  const auto file = WriteFile("merged.j2k", merged.data() + 85, merged.size() - 85);
  int width = 0, height = 0;
  const auto y = OutsideDecodeLuma(file, width, height);
  ASSERT_TRUE(y) << "opj_decompress failed on the merged code-stream";
  EXPECT_EQ(ReadFrameCounter(y->data(), width, height, width, 1080), l->header[1]);
}

}  // namespace
}  // namespace board
