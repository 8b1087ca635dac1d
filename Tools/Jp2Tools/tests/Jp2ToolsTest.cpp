/*
 * Runs the kdu_compress, kdu_render and kdu_transcode programs as child processes and judges them
 * by exit code and by the files they leave. The fixture writes a 200 x 120 photo, Compress turns
 * it into a six-layer JP2, and the tests pass that file on to the other two tools. Several checks
 * rest on the preamble being 85 bytes long, with the raw code-stream right behind it. The last
 * test calls the box walk directly on hand-made bytes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Files/Process.h"
#include "Platform/Imaging/Gdiplus.h"
#include "Platform/Imaging/Testing/BmpFixture.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace fs = std::filesystem;

namespace {

// Runs a tool as the comparison program names it ("<bin>/kdu_x.exe"), in its folder; the exit code.
int RunTool(const std::string& tool, const std::string& parameters) {
  const std::string program = (ztc::testing::BinaryDir() / (tool + ".exe")).string();
  pid_t pid = -1;
  // -1 stands for a program that did not start or did not exit normally; it cannot be mistaken for
  // an exit code, which is 0 to 255.
  if (ztc::files::SpawnProgram(program, parameters, ztc::testing::BinaryDir().string(), &pid) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The test folder has a space in its name, so an unquoted path would split into two arguments.
std::string Quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// An unreadable file comes back as empty bytes, so a test has to check the preamble or the size
// before it indexes into the result.
jp2tools::Bytes Read(const fs::path& path) {
  return jp2tools::ReadWholeFile(path.string()).value_or(jp2tools::Bytes{});
}

std::string RateParameters(const fs::path& in, const fs::path& out, double kilobytes, int width, int height) {
  // Kilobytes become bits per pixel: 6 KB for 200 x 120 is 49152 / 24000 = 2.048. The second rate
  // is a sixth of that, 0.341333, and gives the tool a low end for its six layers.
  const double rate = kilobytes * 8192 / (width * height);
  char text[200];
  std::snprintf(text, sizeof text, " -rate %f,%f Clayers=6", rate, rate / 6);
  return "-i " + Quoted(in) + " -o " + Quoted(out) + text;
}

struct Size {
  UINT width, height;
};
Size BmpSize(const fs::path& path) {
  Gdiplus::Bitmap bitmap(path.u16string().c_str());
  return {bitmap.GetWidth(), bitmap.GetHeight()};
}

class Jp2Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space in the folder name makes every run depend on correct quoting. Only photo.bmp
    // exists after the setup; jp2_ is just a path until Compress has run.
    folder_ = ztc::testing::WorkDir() / "my pictures";
    fs::create_directories(folder_);
    source_ = folder_ / "photo.bmp";
    jp2_ = folder_ / "photo.jp2";
    ztc::imaging::testing::WritePhotoBmp(source_, 200, 120);
  }
  void Compress(double kilobytes) {
    ASSERT_EQ(RunTool("kdu_compress", RateParameters(source_, jp2_, kilobytes, 200, 120)), 0);
  }

  fs::path folder_, source_, jp2_;
};

}  // namespace

// The JP2 result: near the asked size, the fixed 85-byte preamble, and the temporary file gone.
TEST_F(Jp2Tools, CompressWritesTheAskedSizeBehindTheFixedPreamble) {
  Compress(6);
  const jp2tools::Bytes jp2 = Read(jp2_);
  ASSERT_TRUE(jp2tools::HasPlainPreamble(jp2));
  // The type of the last box fills bytes 81 to 84, so the code-stream starts at 85.
  EXPECT_EQ(std::string(jp2.begin() + 81, jp2.begin() + 85), "jp2c");
  EXPECT_EQ(jp2[76], 16);  // colr: enumerated sRGB
  // The tolerance is 15 percent, here about 922 bytes either side of 6144.
  EXPECT_NEAR(static_cast<double>(jp2.size()), 6 * 1024.0, 6 * 1024.0 * 0.15);
  // The two entries are photo.bmp and photo.jp2; a leftover ".part" file would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
  // Twice the size asked: about twice the file.
  Compress(12);
  EXPECT_NEAR(static_cast<double>(fs::file_size(jp2_)), 12 * 1024.0, 12 * 1024.0 * 0.15);
  // More than the raw picture: everything the coder has, below the source, its layers still distinct.
  const auto twelve = fs::file_size(jp2_);
  // 400 KB asks for about 136 bits per pixel, far more than the picture holds, so the rate no
  // longer limits the coder.
  Compress(400);
  EXPECT_LT(fs::file_size(jp2_), fs::file_size(source_));
  EXPECT_GT(fs::file_size(jp2_), twelve);
  ASSERT_EQ(RunTool("kdu_transcode", "-i " + Quoted(jp2_) + " -o " + Quoted(folder_ / "l2.j2c") +
                                         " -reduce 0 Clayers=2 -quiet"),
            0);
  // The transcoder writes no preamble, so its 85 bytes are taken off the JP2 size to compare
  // stream with stream.
  EXPECT_LT(fs::file_size(folder_ / "l2.j2c"), fs::file_size(jp2_) - 85);
}

TEST_F(Jp2Tools, CompressOfAGreyPaletteBmpWritesOneComponent) {
  const fs::path grey = folder_ / "grey.bmp";
  {
    // An 8-bit palette of grey levels.
    jp2tools::Picture picture{64, 32, 1, {}};
    // The cast wraps modulo 256, and since 7 is odd all 256 grey levels occur, each 8 times in the
    // 2048 samples.
    for (int i = 0; i < 64 * 32; ++i) picture.samples.push_back(static_cast<std::uint8_t>(i * 7));
    std::ofstream(grey, std::ios::binary)
        .write(reinterpret_cast<const char*>(jp2tools::BmpOf(picture).data()),
               static_cast<std::streamsize>(jp2tools::BmpOf(picture).size()));
  }
  // 1 KB for 64 x 32 pixels is 8192 / 2048 = 4 bits per pixel.
  ASSERT_EQ(RunTool("kdu_compress", RateParameters(grey, folder_ / "grey.jp2", 1, 64, 32)), 0);
  const jp2tools::Bytes jp2 = Read(folder_ / "grey.jp2");
  ASSERT_TRUE(jp2tools::HasPlainPreamble(jp2));
  EXPECT_EQ(jp2[76], 17);  // colr: enumerated grey
  ASSERT_EQ(
      RunTool("kdu_render", "-i " + Quoted(folder_ / "grey.jp2") + " -o " + Quoted(folder_ / "grey_jp2.bmp")),
      0);
  Gdiplus::Bitmap rendered((folder_ / "grey_jp2.bmp").u16string().c_str());
  EXPECT_EQ(rendered.GetWidth(), 64u);
  // Eight bits per pixel show that the single component came back as a palette picture and was not
  // widened to colour.
  EXPECT_EQ(Gdiplus::GetPixelFormatSize(rendered.GetPixelFormat()), 8u);
}

TEST_F(Jp2Tools, RenderDecodesTheResultCloseToTheSource) {
  Compress(12);
  const fs::path bmp = folder_ / "photo_jp2.bmp";
  ASSERT_EQ(RunTool("kdu_render", "-i " + Quoted(jp2_) + " -o " + Quoted(bmp)), 0);
  Gdiplus::Bitmap original(source_.u16string().c_str());
  Gdiplus::Bitmap rendered(bmp.u16string().c_str());
  ASSERT_EQ(rendered.GetWidth(), 200u);
  ASSERT_EQ(rendered.GetHeight(), 120u);
  double error = 0;
  // Every third pixel gives 40 rows (0 to 117) and 67 columns (0 to 198), which is the divisor 40
  // * 67 below. Change the step and the divisor together.
  for (int y = 0; y < 120; y += 3) {
    for (int x = 0; x < 200; x += 3) {
      Gdiplus::Color a, b;
      original.GetPixel(x, y, &a);
      rendered.GetPixel(x, y, &b);
      error += std::abs(a.GetG() - b.GetG());
    }
  }
  // The mean difference of the green channel has to stay below 20 of 255 levels.
  EXPECT_LT(error / (40 * 67), 20.0);
}

// Each reduction: a raw code-stream smaller than the full one; the JP2 the comparison program builds from
// it (the full file's 85 bytes in front) renders at the reduced size.
TEST_F(Jp2Tools, TranscodeDropsLevelsAndLayersAndTheBuiltFileRenders) {
  Compress(12);
  const jp2tools::Bytes full = Read(jp2_);
  struct Case {
    int resolution, layers;
    UINT width, height;
  };
  // Resolution 5 is the full picture, and each step down halves both sides, rounding up.
  // Resolution 1 drops four levels: 200 / 16 = 12.5 becomes 13 and 120 / 16 = 7.5 becomes 8.
  const Case cases[] = {{5, 5, 200, 120}, {5, 1, 200, 120}, {4, 6, 100, 60},
                        {3, 2, 50, 30},   {1, 6, 13, 8},    {1, 1, 13, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resolution << "/" << c.layers);
    const fs::path j2c = folder_ / "photo_tmp.j2c";
    // All cases share the same file names, so the old result is removed first; otherwise a run
    // that wrote nothing could pass with the previous case's file.
    fs::remove(j2c);
    ASSERT_EQ(RunTool("kdu_transcode", "-i " + Quoted(jp2_) + " -o " + Quoted(j2c) + " -reduce " +
                                           std::to_string(5 - c.resolution) +
                                           " Clayers=" + std::to_string(c.layers) + " -quiet"),
              0);
    // The copied preamble still belongs to the full picture while the stream behind it may be
    // smaller. The render tool takes its size from the stream, which the size checks below rely
    // on.
    jp2tools::Bytes built(full.begin(), full.begin() + 85);
    const jp2tools::Bytes reduced = Read(j2c);
    ASSERT_GE(reduced.size(), 2u);
    // FF 4F is the start-of-codestream marker; a JP2 box at this place would begin with its length
    // instead.
    EXPECT_EQ(reduced[0], 0xFF);
    EXPECT_EQ(reduced[1], 0x4F);
    EXPECT_LT(reduced.size() + 85, full.size());
    built.insert(built.end(), reduced.begin(), reduced.end());
    const fs::path builtPath = folder_ / "photo_tmp.jp2";
    std::ofstream(builtPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
    const fs::path bmp = folder_ / "photo_tmp_jp2.bmp";
    fs::remove(bmp);
    ASSERT_EQ(RunTool("kdu_render", "-i " + Quoted(builtPath) + " -o " + Quoted(bmp)), 0);
    const Size size = BmpSize(bmp);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST_F(Jp2Tools, FewerLayersGiveSmallerStreams) {
  Compress(12);
  // The five-layer stream is measured against the JP2 file, preamble included; from four layers
  // on, each raw stream is measured against the one before.
  std::uintmax_t previous = fs::file_size(jp2_);
  for (int layers = 5; layers >= 1; --layers) {
    const fs::path j2c = folder_ / ("l" + std::to_string(layers) + ".j2c");
    ASSERT_EQ(RunTool("kdu_transcode", "-i " + Quoted(jp2_) + " -o " + Quoted(j2c) +
                                           " -reduce 0 Clayers=" + std::to_string(layers) + " -quiet"),
              0);
    EXPECT_LT(fs::file_size(j2c), previous) << layers;
    previous = fs::file_size(j2c);
  }
}

// A failing run ends non-zero and leaves no output file.
TEST_F(Jp2Tools, FailuresLeaveNoOutput) {
  const fs::path missing = folder_ / "missing.bmp";
  const fs::path out = folder_ / "out.jp2";
  const fs::path garbage = folder_ / "garbage.jp2";
  std::ofstream(garbage) << "not a picture at all";
  // In order: a source that does not exist, a good source without -rate, bytes that are no picture
  // given to both readers, and a BMP given to the transcoder.
  const std::pair<std::string, std::string> runs[] = {
      {"kdu_compress", RateParameters(missing, out, 4, 200, 120)},
      {"kdu_compress", "-i " + Quoted(source_) + " -o " + Quoted(out)},
      {"kdu_render", "-i " + Quoted(garbage) + " -o " + Quoted(out)},
      {"kdu_transcode", "-i " + Quoted(garbage) + " -o " + Quoted(out) + " -reduce 1 Clayers=2 -quiet"},
      {"kdu_transcode", "-i " + Quoted(source_) + " -o " + Quoted(out) + " -reduce 1 Clayers=2 -quiet"},
  };
  for (const auto& [tool, parameters] : runs) {
    EXPECT_NE(RunTool(tool, parameters), 0) << tool << " " << parameters;
    EXPECT_FALSE(fs::exists(out)) << tool;
  }
  // Only photo.bmp and garbage.jp2 may remain, so an abandoned temporary file is noticed as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST(Jp2Boxes, AnEightByteBoxLengthThatWouldWrapAroundIsRefused) {
  // An XL box (length field 1) whose 64-bit length is near 2^64: at + length wraps to a small number.
  const jp2tools::Bytes file = {0,    0,    0,    1,    'j',  'p',  '2',  'c',  0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0xFF, 0x4F, 0xFF, 0x51};
  const auto stream = jp2tools::CodeStreamOf(file);
  ASSERT_TRUE(stream.has_value());  // a jp2c box longer than the file ends at the file's end
  // The four length bytes, the type and the 64-bit length make a 16-byte header; what follows it
  // is the stream.
  EXPECT_EQ(*stream, (jp2tools::Bytes{0xFF, 0x4F, 0xFF, 0x51}));
  // The same length on a box of another type: there is no stream in it, and no further box can
  // follow inside the file.
  const jp2tools::Bytes other = {0,    0,    0,    1,    'f',  'r',  'e',  'e',
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8};
  EXPECT_FALSE(jp2tools::CodeStreamOf(other).has_value());
}
