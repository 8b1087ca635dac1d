/*
 * Wraps, compares and converts UTF-16 strings, and translates kernel status codes to Win32 error
 * numbers. Counted strings hold their lengths in bytes, so the code scales by sizeof(WCHAR)
 * wherever it passes between bytes and characters. The functions share no state.
 */
#include <string>

#include "Platform/Base/Utf16.h"
#include "Platform/Base/WinError.h"
#include "Platform/Kernel/KernelInternal.h"

void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  std::size_t length = 0;
  if (source != nullptr) {
    while (source[length] != 0) ++length;
  }
  // The text is borrowed, not copied, so source must outlive destination. The cast drops const: a
  // write through Buffer lands in the caller's text.
  destination->Buffer = const_cast<PWSTR>(source);
  // Length leaves the terminator out and MaximumLength counts it: u"abc" gives 6 and 8, an empty
  // string 0 and 2, a null source 0 and 0.
  destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
  destination->MaximumLength = source == nullptr ? 0 : static_cast<USHORT>((length + 1) * sizeof(WCHAR));
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive) {
  // Folding maps one unit to one unit, so strings of different length can't match. The check also
  // keeps the loop inside both buffers.
  if (a->Length != b->Length) return FALSE;
  auto fold = [&](WCHAR c) -> WCHAR {
    // Only a to z are folded; accented letters that differ in case compare as different.
    return caseInsensitive && c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  };
  for (std::size_t i = 0; i < a->Length / sizeof(WCHAR); ++i) {
    if (fold(a->Buffer[i]) != fold(b->Buffer[i])) return FALSE;
  }
  return TRUE;
}

namespace ztc::kernel {

std::string Narrow(PCUNICODE_STRING text) {
  if (text == nullptr || text->Buffer == nullptr) return {};
  // The view is bounded by Length, so the buffer needs no terminator.
  return ztc::Utf16ToUtf8(std::u16string_view(text->Buffer, text->Length / sizeof(WCHAR)));
}

std::string Narrow(PCWSTR text) {
  if (text == nullptr) return {};
  return ztc::Utf16ToUtf8(text);
}

}  // namespace ztc::kernel

ULONG RtlNtStatusToDosError(NTSTATUS status) {
  // Statuses with the top bit set are negative as NTSTATUS; the cast lets them match the unsigned
  // labels.
  switch (static_cast<ULONG>(status)) {
    case 0x00000000:
      return ERROR_SUCCESS;
    case 0x00000102:
      return 1460;  // ERROR_TIMEOUT
    case 0x00000103:
      return 997;  // ERROR_IO_PENDING
    case 0x80000005:
      return ERROR_MORE_DATA;
    case 0x8000001A:
      return ERROR_NO_MORE_ITEMS;
    case 0x80000011:
      return 170;  // ERROR_BUSY
    case 0xC0000001:
      return 31;  // ERROR_GEN_FAILURE
    case 0xC0000002:
      return ERROR_INVALID_FUNCTION;
    case 0xC0000008:
      return ERROR_INVALID_HANDLE;
    case 0xC000000D:
      return ERROR_INVALID_PARAMETER;
    case 0xC000000E:
      // Several statuses share one error (0xC000000E, 0xC000000F and 0xC0000034 all end here), so
      // the mapping can't be reversed.
      return ERROR_FILE_NOT_FOUND;
    case 0xC000000F:
      return ERROR_FILE_NOT_FOUND;
    case 0xC0000010:
      return ERROR_INVALID_FUNCTION;
    case 0xC0000011:
      return ERROR_HANDLE_EOF;
    case 0xC0000017:
      return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC0000022:
      return ERROR_ACCESS_DENIED;
    case 0xC0000023:
      return ERROR_INSUFFICIENT_BUFFER;
    case 0xC0000024:
      return 1629;  // ERROR_DATATYPE_MISMATCH
    case 0xC0000033:
      return ERROR_INVALID_NAME;
    case 0xC0000034:
      return ERROR_FILE_NOT_FOUND;
    case 0xC000003A:
      return ERROR_PATH_NOT_FOUND;
    case 0xC000008A:
      return 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND
    case 0xC000009A:
      return 1450;  // ERROR_NO_SYSTEM_RESOURCES
    case 0xC00000B5:
      return 121;  // ERROR_SEM_TIMEOUT
    case 0xC00000A3:
      return 21;  // ERROR_NOT_READY
    case 0xC00000BA:
      return 5;  // ERROR_ACCESS_DENIED
    case 0xC00000BB:
      return ERROR_NOT_SUPPORTED;
    case 0xC00000C2:
      return 57;  // ERROR_ADAP_HDW_ERR
    case 0xC0000120:
      return 995;  // ERROR_OPERATION_ABORTED
    case 0xC0000184:
      return 22;  // ERROR_BAD_COMMAND
    case 0xC0000185:
      return 1117;  // ERROR_IO_DEVICE
    case 0xC0000225:
      return ERROR_NOT_FOUND;
    case 0xC0000272:
      return 1169;  // ERROR_NO_MATCH
    default:
      // Any status without a case lands here, success and informational codes included.
      return 317;  // ERROR_MR_MID_NOT_FOUND
  }
}
