#include <string>

#include "Platform/Com/WinError.h"
#include "Platform/Kernel/KernelInternal.h"

void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  std::size_t length = 0;
  if (source != nullptr) {
    while (source[length] != 0) ++length;
  }
  destination->Buffer = const_cast<PWSTR>(source);
  destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
  destination->MaximumLength = source == nullptr ? 0 : static_cast<USHORT>((length + 1) * sizeof(WCHAR));
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive) {
  if (a->Length != b->Length) return FALSE;
  auto fold = [&](WCHAR c) -> WCHAR {
    return caseInsensitive && c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  };
  for (std::size_t i = 0; i < a->Length / sizeof(WCHAR); ++i) {
    if (fold(a->Buffer[i]) != fold(b->Buffer[i])) return FALSE;
  }
  return TRUE;
}

namespace ztc::kernel {

namespace {

std::string NarrowRange(const WCHAR* text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string Narrow(PCUNICODE_STRING text) {
  if (text == nullptr || text->Buffer == nullptr) return {};
  return NarrowRange(text->Buffer, text->Length / sizeof(WCHAR));
}

std::string Narrow(PCWSTR text) {
  if (text == nullptr) return {};
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return NarrowRange(text, length);
}

}  // namespace ztc::kernel

ULONG RtlNtStatusToDosError(NTSTATUS status) {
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
      return 317;  // ERROR_MR_MID_NOT_FOUND
  }
}
