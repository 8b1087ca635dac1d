/*
 * Checks how filter strings in the MFC form turn into Qt filters, and how CFileDialog behaves when
 * a script answers in place of a user. Answers are queued on the script before DoModal, which
 * takes the next one; the dialog then reports the chosen path, and the script keeps the request
 * for later inspection.
 */
#include <gtest/gtest.h>

#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/FileDialogScript.h"

using ztc::ui::FileDialogScript;

TEST(FileDialog, FilterBecomesQtFilterAndExeAlsoMatchesWithoutExtension) {
  // Descriptions and patterns alternate between bars. Semicolons inside a pattern become spaces,
  // and pairs are joined with ";;".
  const std::pair<const char*, const char*> cases[] = {
      {"Bin Files (*.bin)|*.bin||", "Bin Files (*.bin) (*.bin)"},
      {"kdu_show.exe|kdu_show.exe||", "kdu_show.exe (kdu_show.exe kdu_show)"},
      {"Images|*.bmp;*.jpg|All Files (*.*)|*.*||", "Images (*.bmp *.jpg);;All Files (*.*) (*.*)"},
      {"", ""},
  };
  for (auto [filter, expected] : cases) EXPECT_EQ(ztc::ui::QtFileFilter(filter), expected) << filter;
}

TEST(FileDialog, ScriptAnswersInOrderRecordsRequestsAndCancelsWhenEmpty) {
  FileDialogScript script;
  script.QueueFileName("/data/streams/capture one.bin");
  // Two answers serve three dialogs, so the third finds the queue empty and must come back as
  // cancelled.
  script.QueueCancel();

  CFileDialog first(TRUE, "bin", QString(), OFN_HIDEREADONLY, "Bin Files (*.bin)|*.bin||");
  ASSERT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.GetPathName(), "/data/streams/capture one.bin");
  EXPECT_EQ(first.GetFileName(), "capture one.bin");
  EXPECT_EQ(first.GetFileExt(), "bin");

  CFileDialog second(TRUE, "bin", "kdu_show.exe");
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  CFileDialog third(FALSE);
  EXPECT_EQ(third.DoModal(), IDCANCEL);

  const auto requests = script.Requests();
  // Cancelled dialogs are recorded as well; the assertion stops the test before a short list is
  // indexed.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].open);
  EXPECT_EQ(requests[0].defExt, "bin");
  EXPECT_EQ(requests[0].flags, OFN_HIDEREADONLY);
  EXPECT_EQ(requests[0].filter, "Bin Files (*.bin)|*.bin||");
  EXPECT_EQ(requests[1].fileName, "kdu_show.exe");
  EXPECT_FALSE(requests[2].open);
}

TEST(FileDialog, FileNameOfWindowsAndNativePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\tools\\kdu_show.exe", "kdu_show.exe"},
      {".\\Temp_5.JP2", "Temp_5.JP2"},
      {"/opt/odd\\folder/kdu_show", "kdu_show"},  // a backslash is an ordinary character in a native path
  };
  for (auto [path, name] : cases) {
    // A fresh script for each path keeps answers and requests from carrying over between cases.
    FileDialogScript script;
    script.QueueFileName(path);
    CFileDialog dialog(TRUE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), name) << path;
  }
}
