#pragma once
// Reads one firmware image file whole through the kernel's file calls (generic read, shared read, open
// existing, synchronous, non-directory, case-insensitive name).

#include <string>

#include "Driver/Base/KernelApi.h"

namespace tressil {

class FirmwareFile {
 public:
  FirmwareFile() = default;
  ~FirmwareFile() { Close(); }
  FirmwareFile(const FirmwareFile&) = delete;
  FirmwareFile& operator=(const FirmwareFile&) = delete;

  bool Open(const std::u16string& path);
  // The file's size from its standard information; false when it cannot be queried.
  bool Size(ULONGLONG& size);
  // Reads up to length bytes from the start into buffer; the count read goes to bytesRead.
  bool Read(void* buffer, ULONG length, ULONG& bytesRead);
  void Close();

  // Whether the file opens.
  static bool Exists(const std::u16string& path);

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace tressil
