/*
 * Checks message box calls from the front functions down to the script that stands in for the
 * dialog. Prepared answers are chosen to differ from the box's default, so a match proves that the
 * answer came from the queue. Tests with a worker thread dispatch events on the test thread until
 * the worker reports back, and join it afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>

#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using ztc::ui::MessageBoxScript;

TEST(MessageBox, ScriptRecordsEachBoxAndGivesQueuedAnswersThenTheDefault) {
  ztc::ui::testing::UiApplication();
  QCoreApplication::setApplicationName("Checker");
  MessageBoxScript script;
  // One answer for three boxes: the first gets IDNO instead of its default IDYES, then the empty
  // queue gives IDOK and IDRETRY.
  script.QueueAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Replace it?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(AfxMessageBox("Invalid file"), IDOK);
  EXPECT_EQ(AfxMessageBox("Try again?", MB_RETRYCANCEL), IDRETRY);

  const auto calls = script.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].caption, "Question");
  EXPECT_EQ(calls[0].text, "Replace it?");
  EXPECT_EQ(calls[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(calls[1].caption, "Checker");
  EXPECT_EQ(calls[1].type, MB_OK);
  EXPECT_TRUE(calls[1].onUiThread);
}

TEST(MessageBox, DefaultAnswerIsTheFirstButtonOfEachKind) {
  const std::pair<UINT, int> cases[] = {
      {MB_OK, IDOK},           {MB_OKCANCEL, IDOK}, {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL, IDYES}, {MB_YESNO, IDYES},   {MB_RETRYCANCEL, IDRETRY}};
  // The icon bits are added to show that they do not change the answer.
  for (auto [type, answer] : cases) EXPECT_EQ(ztc::ui::DefaultAnswer(type | MB_ICONERROR), answer) << type;
}

TEST(MessageBox, CallFromAnotherThreadIsShownOnTheUiThreadAndAnswered) {
  ztc::ui::testing::UiApplication();
  MessageBoxScript script;
  script.QueueAnswer(IDCANCEL);
  int answer = 0;
  bool finished = false;  // written by the worker before it ends; read after join
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = MessageBox(nullptr, "From a worker", "Worker", MB_OKCANCEL);
    finished = true;
    done = true;
  });
  // The worker waits for this thread to run its box, so events are dispatched before the join.
  EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(answer, IDCANCEL);
  const auto calls = script.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "From a worker");
  EXPECT_TRUE(calls[0].onUiThread);
}

// The service without Qt: without a presenter the box's default answer; with the installed dialog presenter,
// a box from a worker thread reaches the script with its text, caption and type, and the script's answer.
TEST(MessageBoxService, WithoutPresenterDefaultAnswerWithInstalledPresenterTheDialogBox) {
  ztc::ui::testing::UiApplication();
  MessageBoxScript script;
  ztc::ui::SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(ztc::ui::ShowMessageBox(u"Could not open", u"Filter error", MB_YESNO | MB_ICONERROR), IDYES);
  // The script is alive but sees nothing, because without a presenter the box does not reach
  // MessageBox.
  EXPECT_TRUE(script.Calls().empty());

  ztc::ui::InstallMessageBoxPresenter();
  script.QueueAnswer(IDCANCEL);
  // Zero is none of the answer ids, which run from 1 to 7, so a nonzero value also tells that the
  // worker has its answer.
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ztc::ui::ShowMessageBox(u"Disk full", u"Writer", MB_OKCANCEL); });
  EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return answer.load() != 0; }));
  worker.join();
  // The presenter belongs to the whole process and would otherwise stay installed for later tests.
  ztc::ui::SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(answer.load(), IDCANCEL);
  const auto calls = script.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Disk full");
  EXPECT_EQ(calls[0].caption, "Writer");
  EXPECT_EQ(calls[0].type, MB_OKCANCEL);
  EXPECT_TRUE(calls[0].onUiThread);
}
