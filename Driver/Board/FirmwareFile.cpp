#include "Driver/Board/FirmwareFile.h"

namespace tressil {

bool FirmwareFile::Open(const std::u16string& path) {
  Close();
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, path.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  const NTSTATUS result = ZwCreateFile(&handle, GENERIC_READ, &attributes, &status, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, FILE_OPEN,
                                       FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
  if (!NT_SUCCESS(result)) return false;
  handle_ = handle;
  return true;
}

bool FirmwareFile::Size(ULONGLONG& size) {
  if (handle_ == nullptr) return false;
  FILE_STANDARD_INFORMATION information{};
  IO_STATUS_BLOCK status{};
  if (!NT_SUCCESS(ZwQueryInformationFile(handle_, &status, &information, sizeof(information),
                                         FileStandardInformation))) {
    return false;
  }
  if (information.EndOfFile.QuadPart < 0) return false;
  size = static_cast<ULONGLONG>(information.EndOfFile.QuadPart);
  return true;
}

bool FirmwareFile::Read(void* buffer, ULONG length, ULONG& bytesRead) {
  bytesRead = 0;
  if (handle_ == nullptr) return false;
  IO_STATUS_BLOCK status{};
  LARGE_INTEGER offset{};
  offset.QuadPart = 0;
  const NTSTATUS result =
      ZwReadFile(handle_, nullptr, nullptr, nullptr, &status, buffer, length, &offset, nullptr);
  if (!NT_SUCCESS(result)) return false;
  bytesRead = static_cast<ULONG>(status.Information);
  return true;
}

void FirmwareFile::Close() {
  if (handle_ != nullptr) {
    ZwClose(handle_);
    handle_ = nullptr;
  }
}

bool FirmwareFile::Exists(const std::u16string& path) {
  FirmwareFile file;
  return file.Open(path);
}

}  // namespace tressil
