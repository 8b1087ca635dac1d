#pragma once
// Test double of the message box service: while an instance lives every box is recorded instead of shown
// and answered from the queue of prepared answers (the box's default answer when the queue is empty).

#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "Platform/Ui/WinUser.h"

namespace ztc::ui {

struct MessageBoxCall {
  QString caption;
  QString text;
  UINT type = MB_OK;
  bool onUiThread = false;  // where the box would have been shown
};

class MessageBoxScript {
 public:
  MessageBoxScript();
  ~MessageBoxScript();
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  void QueueAnswer(int answer);
  std::vector<MessageBoxCall> Calls() const;
  std::vector<QString> Texts() const;
  void Clear();

  // Called by the service on the user-interface thread.
  int Answer(const MessageBoxCall& call);

 private:
  mutable std::mutex mutex_;  // guards calls_ and answers_; taken by the UI thread and by test threads
  std::vector<MessageBoxCall> calls_;
  std::deque<int> answers_;
};

}  // namespace ztc::ui
