/*
 * Keeps the file position at the end of the last whole write: Open returns it to 0 after growing
 * the file, Write puts it back after a failure, and Close cuts the file there.
 */
#include "Filters/Vessenor/StreamFileSink.h"

#include "Platform/Files/FileApi.h"

StreamFileSink::~StreamFileSink() {
  Close();
}

HRESULT StreamFileSink::Open(const std::string& ansiName) {
  // An earlier file is truncated and closed first, so a failure below leaves no file open.
  Close();
  if (ansiName.empty()) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  HANDLE file = CreateFile(ansiName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  file_ = file;
  // Preallocation is a hint for the file system: a disk without room for it still records what fits.
  LARGE_INTEGER end{};
  end.QuadPart = kStreamFilePreallocation;
  if (SetFilePointerEx(file_, end, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
  LARGE_INTEGER start{};
  SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
  return S_OK;
}

void StreamFileSink::Close() {
  if (!file_) return;
  SetEndOfFile(file_);
  CloseHandle(file_);
  file_ = nullptr;
}

HRESULT StreamFileSink::Write(std::span<const BYTE> bytes, DWORD& error) {
  error = 0;
  if (!file_) return S_FALSE;
  LARGE_INTEGER zero{}, start{};
  const bool knowsStart = SetFilePointerEx(file_, zero, &start, FILE_CURRENT) != FALSE;
  DWORD written = 0;
  // Cleared so that a short write that sets no error reads as 0 below, not as the leftover of an
  // earlier call.
  SetLastError(0);
  if (WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size())
    return S_OK;
  error = GetLastError();
  if (knowsStart) SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}
