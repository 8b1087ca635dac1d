#pragma once
// Test double of the file dialogs: while an instance lives every CFileDialog::DoModal takes the next queued
// answer (a path for OK, or a cancel; cancel when the queue is empty) and records what it was asked.

#include <QString>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Ui/WinUser.h"

namespace ztc::ui {

struct FileDialogRequest {
  bool open = true;
  QString defExt;
  QString fileName;
  DWORD flags = 0;
  QString filter;
  bool onUiThread = false;  // where the dialog would have been shown
};

class FileDialogScript {
 public:
  FileDialogScript();
  ~FileDialogScript();
  FileDialogScript(const FileDialogScript&) = delete;
  FileDialogScript& operator=(const FileDialogScript&) = delete;

  void QueueFileName(const QString& path);
  void QueueCancel();
  std::vector<FileDialogRequest> Requests() const;

  // Called by CFileDialog: the answer to one request; false = cancel.
  bool Answer(const FileDialogRequest& request, QString& path);

 private:
  mutable std::mutex mutex_;  // guards both queues
  std::vector<FileDialogRequest> requests_;
  std::deque<std::pair<bool, QString>> answers_;  // (OK, path)
};

// The script in force, or null.
FileDialogScript* ActiveFileDialogScript();

}  // namespace ztc::ui
