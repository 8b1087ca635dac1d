// The message box entry point that the stream filters look up: the platform's message box service.
#include <QString>

#include "Filters/Common/UiBridge/FilterMessageBoxUi.h"

#include "Filters/Common/FilterMessageBox.h"
#include "Platform/Ui/MessageBox.h"

extern "C" __attribute__((visibility("default"))) int ZtcFilterMessageBoxW(const char16_t* text,
                                                                           const char16_t* caption,
                                                                           UINT type) {
  return MessageBox(nullptr, QString::fromUtf16(text), QString::fromUtf16(caption), type);
}

namespace ztc::filters {

void EnableFilterMessageBoxes() {}

}  // namespace ztc::filters
