/*
 * Checks the file dialog first against a script and then as a real Qt dialog. The scripted tests
 * need no window: each DoModal takes the next prepared answer, and the script keeps the request
 * for later checks. The last test opens the dialog from a worker thread while the test thread,
 * which owns the QApplication, dispatches events and answers it through a polling timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <atomic>
#include <filesystem>
#include <thread>

#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using ztc::ui::FileDialogScript;

TEST(FileDialog, FilterBecomesQtFilterShowingItsPatternsOnceAndExeAlsoMatchesWithoutExtension) {
  // Semicolons between patterns become spaces, and a label that already ends in its patterns does
  // not get them twice. A label without them, such as Images, has them added in brackets.
  const std::pair<const char*, const char*> cases[] = {
      {"Bin Files (*.bin)|*.bin||", "Bin Files (*.bin)"},
      {"Pictures (*.bmp;*.gif)|*.bmp;*.gif||", "Pictures (*.bmp *.gif)"},
      {"kdu_show.exe|kdu_show.exe||", "kdu_show.exe (kdu_show.exe kdu_show)"},
      {"Images|*.bmp;*.jpg|All Files (*.*)|*.*||", "Images (*.bmp *.jpg);;All Files (*.*)"},
      {"", ""},
  };
  for (auto [filter, expected] : cases) EXPECT_EQ(ztc::ui::QtFileFilter(filter), expected) << filter;
}

TEST(FileDialog, ScriptAnswersInOrderRecordsRequestsAndCancelsWhenEmpty) {
  // Two answers serve three dialogs: the path goes to the first, the cancel to the second, and the
  // third finds the queue empty, which also counts as cancel.
  FileDialogScript script;
  script.QueueFileName("/data/streams/capture one.bin");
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
    // A fresh script for each case, so that no answer or request carries over to the next path.
    FileDialogScript script;
    script.QueueFileName(path);
    CFileDialog dialog(TRUE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), name) << path;
  }
}

namespace {

// Filled in by the answering action and read by the test body, both on the test's own thread, so
// it needs no lock.
struct SeenDialog {
  bool onUiThread = false;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
};

// Answers the next real file dialog: records where it lives and its file mode, then types `name` and
// confirms, or cancels when the dialog would refuse a name that does not exist.
void AnswerNextDialog(const QString& name, SeenDialog& seen) {
  // The name is copied, but seen is held by reference and must live until the dialog has been
  // answered.
  ztc::ui::testing::AnswerNextModalWidget([name, &seen](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Returning false keeps the helper polling until a file dialog is the active modal window.
    if (!dialog) return false;
    seen.onUiThread = dialog->thread() == qApp->thread();
    seen.mode = dialog->fileMode();
    if (seen.mode == QFileDialog::ExistingFile && !QFileInfo::exists(name)) {
      dialog->reject();
      return true;
    }
    dialog->selectFile(name);
    // Called by name because accept is a protected slot of QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
  });
}

}  // namespace

// The real dialog, asked for from a worker thread: it is made and shown on the UI thread, and an open dialog
// without OFN_FILEMUSTEXIST takes a name that does not exist yet.
TEST(FileDialog, RealDialogFromAWorkerIsShownOnTheUiThreadAndFollowsTheFlags) {
  ztc::ui::testing::UiApplication();
  const QString newName =
      QString::fromStdString((std::filesystem::temp_directory_path() / "ztc-new-file.bin").string());
  // The file must be absent in both cases: one shows that a new name is taken, the other that the
  // dialog has to be cancelled.
  std::filesystem::remove(newName.toStdString());
  const std::pair<DWORD, QFileDialog::FileMode> cases[] = {
      {OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, QFileDialog::AnyFile},
      {OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, QFileDialog::ExistingFile},
  };
  for (auto [flags, mode] : cases) {
    SCOPED_TRACE(flags);
    SeenDialog seen;
    // Set up before events are dispatched below, since that loop ends when the worker is done and
    // the worker waits for this answer.
    AnswerNextDialog(newName, seen);
    INT_PTR result = 0;
    QString path;
    std::atomic<bool> done{false};
    std::thread worker([&, flags = flags] {
      CFileDialog dialog(TRUE, "bin", QString(), flags, "Bin Files (*.bin)|*.bin||");
      result = dialog.DoModal();
      path = dialog.GetPathName();
      done = true;
    });
    // Events must run before the join: the worker stays in DoModal until this thread has shown and
    // closed the dialog, so joining first would block both.
    EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(seen.onUiThread);
    EXPECT_EQ(seen.mode, mode);
    if (mode == QFileDialog::AnyFile) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(path, newName);
    } else {
      EXPECT_EQ(result, IDCANCEL);
    }
  }
}
