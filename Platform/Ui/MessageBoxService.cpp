/*
 * Passes a box to the process's presenter, or prints it when there is none. Each call takes its
 * own shared reference under the lock and runs the presenter unlocked, so replacing it meanwhile
 * does not destroy the one in use.
 */
#include "Platform/Ui/MessageBoxService.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Com/OleString.h"

namespace ztc::ui {
namespace {

std::mutex presenterMutex;  // guards presenter; leaf lock, never held while a box is shown

std::shared_ptr<const MessageBoxPresenter> presenter;

std::shared_ptr<const MessageBoxPresenter> CurrentPresenter() {
  std::lock_guard lock(presenterMutex);
  return presenter;
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter newPresenter) {
  // An empty function becomes a null pointer, which ShowMessageBox reads as no presenter.
  auto installed =
      newPresenter ? std::make_shared<const MessageBoxPresenter>(std::move(newPresenter)) : nullptr;
  std::lock_guard lock(presenterMutex);
  presenter = std::move(installed);
}

int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) {
  if (const auto shown = CurrentPresenter()) return (*shown)(text, caption, type);
  std::fprintf(stderr, "[%s] %s\n", com::ToUtf8(caption).c_str(), com::ToUtf8(text).c_str());
  return DefaultAnswer(type);
}

int DefaultAnswer(UINT type) {
  // Icon bits are masked off: 0x14 becomes 0x04, MB_YESNO, hence IDYES.
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

}  // namespace ztc::ui
