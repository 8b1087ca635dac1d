// Our firmware images in the layouts the driver loads, and the builder that installs them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Board/Chip/EncoderSettings.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Chip/tests/ChipDriver.h"
#include "Platform/Testing/TestEnvironment.h"

namespace board {
namespace {

using testing::ChipDriver;

// Checks the byte layout of the raw and combined firmware images at fixed offsets, then loads them
// into a ChipMemory so that IdentifyFirmware has to recognise what the builders made. The combined
// test finds its second section through the length in the first section's header. The last test
// runs the builder program as a separate process and compares its files with images built in this
// process. Each test builds its own data, so their order does not matter.
TEST(FirmwareImage, RawImagesFillTheFirmwareWindowWithDescriptorAndRecord) {
  for (FirmwareKind kind : {FirmwareKind::Encoder, FirmwareKind::Decoder}) {
    const auto image = BuildRawFirmwareImage(kind);
    ASSERT_EQ(image.size(), 32768u);
    EXPECT_EQ(ChipDriver::Be32(&image[0]), kFirmwareMagic);
    EXPECT_EQ(ChipDriver::Be32(&image[4]),
              kind == FirmwareKind::Encoder ? kFirmwareEncoderTag : kFirmwareDecoderTag);
    EXPECT_EQ(ChipDriver::Be32(&image[8]), kRecordLayoutRaw);
    ChipMemory memory;
    memory.WriteBytes(kFirmwareLoadAddress, image);
    EXPECT_EQ(IdentifyFirmware(memory).kind, kind);
    EXPECT_FALSE(IdentifyFirmware(memory).combinedRecord);
  }
  // The encoder image's record area holds the default record, handshake bits clear.
  const auto encoder = BuildRawFirmwareImage(FirmwareKind::Encoder);
  // The record starts 256 bytes before the end of the 32768-byte image and is converted from chip
  // form before the comparison.
  const auto record = EncoderRecordFromChipForm(&encoder[0x7F00]);
  const auto expected = DefaultEncoderParms(VIDEOMODE_NTSC);
  // memcmp covers the whole struct, including any padding between fields, so the two records must
  // match byte for byte.
  EXPECT_EQ(0, std::memcmp(&record, &expected, sizeof(record)));
  EXPECT_EQ(encoder[0x7F36], 0);  // byte 54 of the record: Load SS
  // The decoder image carries the 12-byte decoder record.
  const auto decoder = BuildRawFirmwareImage(FirmwareKind::Decoder);
  EXPECT_EQ(decoder[0x7F03], 3);
}

TEST(FirmwareImage, CombinedImageHasTwoSectionsInWritableMemory) {
  const auto image = BuildCombinedEncoderImage();
  ASSERT_LE(image.size(), 65792u);
  const std::uint32_t address1 = ChipDriver::Be32(&image[12]);
  const std::uint32_t length1 = ChipDriver::Be32(&image[20]);
  EXPECT_EQ(address1, kFirmwareLoadAddress);
  // The first section's data starts at byte 24, so the second header follows at 24 + length1. Its
  // address lies 4 bytes in, its length 12 and its data 16.
  const std::size_t second = 24 + length1;
  const std::uint32_t address2 = ChipDriver::Be32(&image[second + 4]);
  const std::uint32_t length2 = ChipDriver::Be32(&image[second + 12]);
  EXPECT_EQ(address2, kCombinedRecordAddress);
  EXPECT_EQ(length2, 482u);
  // 482 bytes need 121 words, which makes 484 bytes, while the length field keeps the unpadded
  // 482.
  EXPECT_EQ(image.size(), second + 16 + 484);  // the record rounded up to whole words
  EXPECT_TRUE(ChipMemory::IsWritable(address1) && ChipMemory::IsWritable(address1 + length1 - 4));
  // Offset 480 is the last word that the 482-byte record touches.
  EXPECT_TRUE(ChipMemory::IsWritable(address2 + 480));
  EXPECT_LE(address1 + length1, address2);  // the code does not run into the record

  ChipMemory memory;
  memory.WriteBytes(address1, std::vector<std::uint8_t>(image.begin() + 24, image.begin() + 24 + length1));
  memory.WriteBytes(address2,
                    std::vector<std::uint8_t>(image.begin() + static_cast<long>(second) + 16, image.end()));
  EXPECT_EQ(IdentifyFirmware(memory).kind, FirmwareKind::Encoder);
  EXPECT_TRUE(IdentifyFirmware(memory).combinedRecord);
  // Reading 482 bytes leaves out the two padding bytes written with the section.
  const auto settings = SettingsFromCombinedRecord(memory.ReadBytes(address2, 482).data());
  EXPECT_EQ(settings.rateTarget, 32768u);
  EXPECT_EQ(settings.precision, 10);

  // Anything else is no firmware of ours.
  ChipMemory empty;
  EXPECT_EQ(IdentifyFirmware(empty).kind, FirmwareKind::Unknown);
}

// An image that is not whole is not firmware of its kind: cut to its descriptor, cut before its last code
// word, or with one code word changed.
TEST(FirmwareImage, AnImageThatIsNotWholeIsUnknown) {
  const auto raw = BuildRawFirmwareImage(FirmwareKind::Encoder);
  const auto combined = BuildCombinedEncoderImage();
  const std::vector<std::uint8_t> combinedCode(combined.begin() + 24,
                                               combined.begin() + 24 + ChipDriver::Be32(&combined[20]));
  struct tCase {
    const char* name;
    std::vector<std::uint8_t> code;
  };
  std::vector<tCase> cases = {
      {"descriptor only", {raw.begin(), raw.begin() + 16}},
      {"last code word missing", {raw.begin(), raw.begin() + 0x7D00 - 4}},
      {"combined code cut", {combinedCode.begin(), combinedCode.end() - 4}},
      {"one code word changed", raw},
  };
  cases.back().code[0x4000] ^= 0x01;
  for (const tCase& c : cases) {
    ChipMemory memory;
    memory.WriteBytes(kFirmwareLoadAddress, c.code);
    EXPECT_EQ(IdentifyFirmware(memory).kind, FirmwareKind::Unknown) << c.name;
  }
}

TEST(FirmwareImage, BuilderWritesTheFiveFiles) {
  const auto folder = ztc::testing::WorkDir() / "ESW";
  // The single quotes keep a folder path with spaces together as one shell argument.
  const std::string command =
      (ztc::testing::BinaryDir() / "ztc_firmware_images").string() + " '" + folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto read = [&](const char* name) {
    // A file that cannot be opened reads as an empty vector, so the comparison below fails
    // cleanly.
    std::ifstream in(folder / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read("encType2.kel"), BuildRawFirmwareImage(FirmwareKind::Encoder));
  EXPECT_EQ(read("encType2_default.kel"), BuildRawFirmwareImage(FirmwareKind::Encoder));
  EXPECT_EQ(read("decType2.kel"), BuildRawFirmwareImage(FirmwareKind::Decoder));
  EXPECT_EQ(read("decType2_default.kel"), BuildRawFirmwareImage(FirmwareKind::Decoder));
  EXPECT_EQ(read("encType2.vrd"), BuildCombinedEncoderImage());
  EXPECT_FALSE(std::filesystem::exists(folder / "encType2.kel.tmp"));
  EXPECT_NE(std::system((ztc::testing::BinaryDir() / "ztc_firmware_images").c_str()), 0);  // no folder given
}

}  // namespace
}  // namespace board
