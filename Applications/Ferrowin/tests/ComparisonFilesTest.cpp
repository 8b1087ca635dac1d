#include "Applications/Ferrowin/ComparisonFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Applications/Ferrowin/PaneView.h"
#include "Platform/Files/Process.h"
#include "Platform/Testing/TestEnvironment.h"

using ferrowin::DeriveName;

// Each name comes back from the tool's command line as one argument, whatever quotes and backslashes it
// holds; plain names keep the "<path>" form.
TEST(ComparisonFiles, QuotedArgumentIsReadBackAsTheOneName) {
  const char* names[] = {
      "C:\\img\\photo.bmp",        "/tmp/a b/photo.bmp",    "/tmp/x\" -o \"/tmp/evil.jp2",
      "/tmp/x\\\" -o /tmp/evil\\", "/tmp/\"\"\"/photo.bmp", "C:\\dir\\",
  };
  for (const char* name : names) {
    const QString line = "-i " + ferrowin::QuotedArgument(name) + " -o x";
    EXPECT_EQ(ztc::files::SplitCommandLine(line.toStdString()),
              (std::vector<std::string>{"-i", name, "-o", "x"}))
        << line.toStdString();
  }
  EXPECT_EQ(ferrowin::QuotedArgument("C:\\img\\photo.bmp"), "\"C:\\img\\photo.bmp\"");
}

// A matching ending is replaced whatever its letter case. One that does not match, such as bmp on
// photo.dib, leaves the name whole and the new text is appended.
TEST(ComparisonFiles, DerivedNames) {
  struct Case {
    const char *path, *from, *to, *expected;
  };
  const Case cases[] = {
      {"C:\\img\\photo.bmp", "bmp", "jp2", "C:\\img\\photo.jp2"},
      {"C:\\img\\photo.jp2", ".jp2", "_jp2.bmp", "C:\\img\\photo_jp2.bmp"},
      {"C:\\img\\photo.jp2", ".jp2", "_tmp.j2c", "C:\\img\\photo_tmp.j2c"},
      {"C:\\img\\photo_tmp.j2c", "j2c", "jp2", "C:\\img\\photo_tmp.jp2"},
      {"C:\\img\\photo_tmp.jp2", ".jp2", "_jp2.bmp", "C:\\img\\photo_tmp_jp2.bmp"},
      {"C:\\img\\photo.bmp", ".bmp", "_tmp.jpg", "C:\\img\\photo_tmp.jpg"},
      // Only the file name changes, never a folder.
      {"C:\\bmps\\photo.bmp", "bmp", "jp2", "C:\\bmps\\photo.jp2"},
      // A name in capitals still gets its own derived names, never the source's.
      {"C:\\img\\PHOTO.BMP", "bmp", "jp2", "C:\\img\\PHOTO.jp2"},
      {"C:\\img\\photo.dib", "bmp", "jpg", "C:\\img\\photo.dibjpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveName(c.path, c.from, c.to), c.expected) << c.path;
  // The quality search's own file, also in a folder whose name holds "bmp".
  EXPECT_EQ(ferrowin::SizeMatchedJpegName("C:\\img\\photo.bmp"), "C:\\img\\photo_tmp.jpg");
  EXPECT_EQ(ferrowin::SizeMatchedJpegName("C:\\bmps\\photo_tmp.jpg"), "C:\\bmps\\photo_tmp_tmp.jpg");
  EXPECT_EQ(ferrowin::SizeMatchedJpegName("C:\\img\\PHOTO.BMP"), "C:\\img\\PHOTO_tmp.jpg");
}

// The quality search: the qualities it tries for files that are too big, too small, or in the band.
TEST(ComparisonFiles, QualitySearchHalvesDownAndUpUntilTheSizeIsInItsBand) {
  auto run = [](UINT target, const std::function<DWORD(int)>& sizeAt) {
    ferrowin::QualitySearch search;
    std::vector<int> tried{search.q};
    while (search.Next(sizeAt(search.q), target)) tried.push_back(search.q);
    return tried;
  };
  EXPECT_EQ(run(32, [](int) { return 1000; }), (std::vector<int>{50, 25, 12, 6, 3, 1}));
  EXPECT_EQ(run(32, [](int) { return 1; }), (std::vector<int>{50, 75, 87, 93, 96, 98, 99}));
  for (DWORD inBand : {31u, 32u, 33u}) EXPECT_EQ(run(32, [=](int) { return inBand; }).size(), 1u) << inBand;
  for (DWORD outside : {30u, 34u}) EXPECT_GT(run(32, [=](int) { return outside; }).size(), 1u) << outside;
  EXPECT_EQ(run(20, [](int) { return 20; }).size(), 1u);
  // 21 is exactly 1.05 x 20: too small, the quality rises.
  EXPECT_EQ(run(20, [](int q) { return q == 50 ? 21 : 20; }), (std::vector<int>{50, 75}));
}

TEST(ComparisonFiles, WaitForFileLooksPollsPlusOneTimes) {
  const std::filesystem::path file = ztc::testing::WorkDir() / "late.bmp";
  int waits = 0;
  EXPECT_FALSE(ferrowin::WaitForFile(QString::fromStdString(file.string()), 40, [&](DWORD ms) {
    EXPECT_EQ(ms, 100u);
    ++waits;
  }));
  EXPECT_EQ(waits, 41);
  waits = 0;
  // The file turns up during the third pause and the wait ends without a fourth.
  EXPECT_TRUE(ferrowin::WaitForFile(QString::fromStdString(file.string()), 40, [&](DWORD) {
    if (++waits == 3) std::ofstream(file) << "x";
  }));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(ferrowin::QueryFileSize(QString::fromStdString(file.string())), 1u);
  // A missing file gives all ones, so callers must test for that before using the size as a
  // number.
  EXPECT_EQ(ferrowin::QueryFileSize(QString::fromStdString((file.parent_path() / "none").string())),
            0xFFFFFFFFu);
}

TEST(ComparisonFiles, EncoderLookupByExactMime) {
  CLSID clsid{};
  EXPECT_EQ(ferrowin::FindEncoderByMime(u"image/jpeg", &clsid), 0);
  EXPECT_EQ(ferrowin::FindEncoderByMime(u"image/JPEG", &clsid), -1);
  EXPECT_EQ(ferrowin::FindEncoderByMime(u"image/png", &clsid), -1);
}

TEST(PaneView, ZoomWindowsAndDrawing) {
  ferrowin::PaneView view;
  view.SetPaneSize(350, 300);
  // At 100% the window is as wide as the pane, which leaves 674 columns to scroll.
  view.InitScrollBars(1024, 768, 10);
  EXPECT_EQ(view.WindowWidth(), 350);
  EXPECT_TRUE(view.Horizontal().visible);
  EXPECT_EQ(view.Horizontal().maximum, 1024 - 350);
  view.SetScrollX(100);
  // Doubling the zoom halves the window to 175; around the centre 275 it starts at 275 - 87 = 188.
  view.UpdateZoomWindow(20);
  EXPECT_EQ(view.WindowWidth(), 175);
  // Centred on the previous centre, 100 + 175.
  EXPECT_EQ(view.ScrollX() + view.WindowWidth() / 2, 100 + 175);
  // A bar at its maximum stays at the new maximum.
  view.SetScrollX(view.Horizontal().maximum);
  view.UpdateZoomWindow(10);
  EXPECT_EQ(view.ScrollX(), 1024 - 350);

  view.InitScrollBars(512, 512, 10);
  // At 50% the 512 pixels shrink to 256 and fit the pane: drawn 47 pixels in, with the whole image
  // as window and nothing to scroll.
  view.UpdateZoomWindow(5);
  EXPECT_EQ(view.DrawWidth(), 256);
  EXPECT_EQ(view.DrawX(), (350 - 256) / 2);
  EXPECT_FALSE(view.Horizontal().visible);
  EXPECT_EQ(view.WindowWidth(), 512);
  EXPECT_EQ(view.ScrollX(), 0);
}
