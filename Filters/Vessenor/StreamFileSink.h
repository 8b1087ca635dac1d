#pragma once
// The file that the writer records into: created anew for writing with no sharing, write-through and
// sequential-scan hints, preallocated to 75 MiB and truncated to what was written when it is closed.
// Not locked: the writer's locks guard it.

#include <span>
#include <string>

#include "Platform/Com/Unknown.h"

constexpr LONGLONG kStreamFilePreallocation = 78643200;  // 75 MiB

class StreamFileSink {
 public:
  StreamFileSink() = default;
  ~StreamFileSink();
  StreamFileSink(const StreamFileSink&) = delete;
  StreamFileSink& operator=(const StreamFileSink&) = delete;

  // The HRESULT of the system error when the file cannot be created; an empty name is an invalid name.
  HRESULT Open(const std::string& ansiName);
  // Sets the end of the file at the current position and closes it; nothing when no file is open.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // S_FALSE when no file is open; S_OK when every byte was written; otherwise the HRESULT of the system
  // error (ERROR_DISK_FULL on a full disk), with `error` the Win32 error, or E_FAIL with `error` 0 when the
  // system reports no error for a write that fell short. A failed write is undone: the file position goes
  // back to where the write began, so the file ends after the last whole write when it is closed.
  HRESULT Write(std::span<const BYTE> bytes, DWORD& error);

 private:
  HANDLE file_ = nullptr;
};
