/*
 * Gives drivers read-only access to existing host files through kernel-style names and handles.
 * ZwCreateFile turns the name into a host path, opens a stream and wraps it in a file object
 * behind a handle; the read and query calls look that object up again and reject handles to
 * anything else. Names resolve only below the Windows folder or a drive folder, without regard to
 * ASCII case. Results go both to the return value and, once the early argument checks have passed,
 * to the I/O status block.
 */
#include "Platform/Kernel/KernelFiles.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "Platform/Files/SystemRoot.h"
#include "Platform/Kernel/Handles.h"
#include "Platform/Kernel/KernelInternal.h"

namespace {

namespace fs = std::filesystem;

// An open file with its current position. The size is taken once at open and bounds later reads,
// so growth of the host file afterwards does not move the end that callers see.
class FileObject final : public ztc::kernel::KernelObject {
 public:
  FileObject(fs::path path, std::ifstream stream, std::uint64_t size)
      : path_(std::move(path)), stream_(std::move(stream)), size_(size) {}
  POBJECT_TYPE Type() const override { return IoFileObjectType; }
  PVOID Body() override { return this; }
  std::uint64_t Size() const { return size_; }

  // Reads at offset (or the current position when offset is negative); the count read.
  std::size_t Read(std::int64_t offset, void* buffer, std::size_t length) {
    std::lock_guard lock(mutex_);
    // An explicit offset also moves the position for later reads. With a size of 10, reading 4
    // bytes at 8 returns 2 and leaves the position at 10, so a following read at the current
    // position returns 0.
    const std::uint64_t at = offset >= 0 ? static_cast<std::uint64_t>(offset) : position_;
    if (at >= size_) return 0;
    // A read that ran into the end leaves the stream's error flags set, and the next read would
    // fail unless they are cleared.
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(at));
    stream_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    const auto count = static_cast<std::size_t>(stream_.gcount());
    position_ = at + count;
    return count;
  }

 private:
  const fs::path path_;
  std::mutex mutex_;  // guards stream_ and position_
  std::ifstream stream_;
  std::uint64_t position_ = 0;
  const std::uint64_t size_;
};

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Splits at backslashes, dropping empty segments.
std::vector<std::string> Segments(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    // Forward slashes separate too. Dropping empty segments makes leading and doubled separators
    // harmless: "\SystemRoot\\a.bin" gives "SystemRoot" and "a.bin".
    if (c == '\\' || c == '/') {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before reuse.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// The host path of a kernel file name; STATUS_OBJECT_NAME_INVALID for names outside the system root or with
// "." or ".." segments, STATUS_OBJECT_PATH_NOT_FOUND / STATUS_OBJECT_NAME_NOT_FOUND for missing parts.
NTSTATUS Resolve(const std::string& name, fs::path& result) {
  std::vector<std::string> segments = Segments(name);
  if (segments.empty()) return STATUS_OBJECT_NAME_INVALID;
  fs::path base;
  std::size_t first = 0;
  if (EqualFolded(segments[0], "SystemRoot")) {
    base = ztc::WindowsFolder();
    first = 1;
  } else if ((segments[0] == "??" || EqualFolded(segments[0], "DosDevices")) && segments.size() > 1 &&
             segments[1].size() == 2 && segments[1][1] == ':' &&
             std::isalpha(static_cast<unsigned char>(segments[1][0]))) {
    base = ztc::DriveFolder(Upper(segments[1][0]));
    first = 2;
  } else {
    return STATUS_OBJECT_NAME_INVALID;
  }
  // Descends one segment at a time. A name that is only a root, such as "\SystemRoot", skips the
  // loop and resolves to the folder itself.
  for (std::size_t i = first; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    if (segment == "." || segment == "..") return STATUS_OBJECT_NAME_INVALID;
    const bool last = i + 1 == segments.size();
    std::error_code error;
    fs::path exact = base / segment;
    // The exact spelling is tried first, which avoids a directory scan and decides between entries
    // that differ only in case on a case-sensitive host.
    if (fs::exists(exact, error)) {
      base = exact;
      continue;
    }
    bool found = false;
    // If base is a file or cannot be listed, the error code overload yields an empty range, so the
    // segment counts as not found.
    for (const auto& entry : fs::directory_iterator(base, error)) {
      if (EqualFolded(entry.path().filename().string(), segment)) {
        base = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return last ? STATUS_OBJECT_NAME_NOT_FOUND : STATUS_OBJECT_PATH_NOT_FOUND;
  }
  result = base;
  return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS ZwCreateFile(PHANDLE fileHandle, ACCESS_MASK, POBJECT_ATTRIBUTES objectAttributes,
                      PIO_STATUS_BLOCK ioStatusBlock, PLARGE_INTEGER, ULONG, ULONG, ULONG createDisposition,
                      ULONG createOptions, PVOID, ULONG) {
  if (fileHandle == nullptr || objectAttributes == nullptr || ioStatusBlock == nullptr) {
    return STATUS_INVALID_PARAMETER;
  }
  // Only opening an existing file is supported. This return and the one above leave the status
  // block unwritten.
  if (createDisposition != FILE_OPEN) return STATUS_NOT_SUPPORTED;
  fs::path path;
  NTSTATUS status = Resolve(ztc::kernel::Narrow(objectAttributes->ObjectName), path);
  if (NT_SUCCESS(status)) {
    std::error_code error;
    // Directories never get a handle; the create options only select which error is returned.
    if (fs::is_directory(path, error)) {
      status =
          (createOptions & FILE_NON_DIRECTORY_FILE) != 0 ? STATUS_FILE_IS_A_DIRECTORY : STATUS_NOT_SUPPORTED;
    } else {
      const auto size = fs::file_size(path, error);
      std::ifstream stream(path, std::ios::binary);
      // Covers both a failed size query and a stream that did not open.
      if (error || !stream) {
        status = STATUS_ACCESS_DENIED;
      } else {
        *fileHandle = ztc::kernel::InsertHandle(std::make_shared<FileObject>(path, std::move(stream), size));
      }
    }
  }
  ioStatusBlock->Status = status;
  ioStatusBlock->Information = NT_SUCCESS(status) ? FILE_OPENED : 0;
  return status;
}

NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE, PIO_APC_ROUTINE, PVOID, PIO_STATUS_BLOCK ioStatusBlock,
                    PVOID buffer, ULONG length, PLARGE_INTEGER byteOffset, PULONG) {
  auto file = ztc::kernel::LookupHandleAs<FileObject>(fileHandle);
  if (!file) return STATUS_INVALID_HANDLE;
  if (ioStatusBlock == nullptr || (buffer == nullptr && length > 0)) return STATUS_INVALID_PARAMETER;
  // A missing offset becomes -1, which makes Read continue from the current position; so does any
  // negative offset passed in.
  const std::int64_t offset = byteOffset != nullptr ? byteOffset->QuadPart : -1;
  const std::size_t count = file->Read(offset, buffer, length);
  // A short read still succeeds, with the count in Information. End of file is reported only when
  // bytes were asked for and none came, so a zero-length read succeeds even at the end.
  const NTSTATUS status = count == 0 && length > 0 ? STATUS_END_OF_FILE : STATUS_SUCCESS;
  ioStatusBlock->Status = status;
  ioStatusBlock->Information = count;
  return status;
}

NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, PIO_STATUS_BLOCK ioStatusBlock, PVOID fileInformation,
                                ULONG length, FILE_INFORMATION_CLASS informationClass) {
  auto file = ztc::kernel::LookupHandleAs<FileObject>(fileHandle);
  if (!file) return STATUS_INVALID_HANDLE;
  if (informationClass != FileStandardInformation) return STATUS_INVALID_INFO_CLASS;
  if (length < sizeof(FILE_STANDARD_INFORMATION) || fileInformation == nullptr || ioStatusBlock == nullptr) {
    return STATUS_INFO_LENGTH_MISMATCH;
  }
  auto* information = static_cast<FILE_STANDARD_INFORMATION*>(fileInformation);
  information->EndOfFile.QuadPart = static_cast<LONGLONG>(file->Size());
  // Rounded up to whole 4096-byte units: 5000 bytes give 8192, exactly 4096 stay 4096, and an
  // empty file gives 0.
  information->AllocationSize.QuadPart = static_cast<LONGLONG>((file->Size() + 4095) / 4096 * 4096);
  information->NumberOfLinks = 1;
  information->DeletePending = FALSE;
  information->Directory = FALSE;
  ioStatusBlock->Status = STATUS_SUCCESS;
  ioStatusBlock->Information = sizeof(FILE_STANDARD_INFORMATION);
  return STATUS_SUCCESS;
}
