#pragma once
// Win32 file handles: CreateFile with share modes, reading, writing, seeking, size and end of file.
//
// Share modes hold between all handles of the process (a second open that the first one's share mode or
// its own share mode excludes fails with ERROR_SHARING_VIOLATION). Between processes, a file opened
// without any sharing is held under an exclusive lock and one opened with sharing under a shared lock, so
// an unshared open excludes every other open through this layer in any process.

#include "Platform/Base/WinError.h"
#include "Platform/Base/WinTypes.h"
#include "Platform/Files/Handles.h"
#include "Platform/Files/LastError.h"
#include "Platform/Files/Paths.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

struct OVERLAPPED;  // asynchronous I/O is not offered: pass null

// INVALID_HANDLE_VALUE with the last error on failure. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with the last error ERROR_ALREADY_EXISTS, otherwise the last error is 0 on success.
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, const void* securityAttributes,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// At the end of the file: TRUE with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, OVERLAPPED* overlapped);
// A full disk: FALSE with ERROR_DISK_FULL, *bytesWritten what did fit.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, OVERLAPPED* overlapped);
// Returns the low 32 bits of the new position (high part through distanceHigh when given); a position
// before the start fails with ERROR_NEGATIVE_SEEK.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE file);

#define CreateFileA CreateFile

namespace ztc::files {

// Test support: the free space of the disk as this process sees it, in bytes (negative: unlimited, the
// default). Writes past it fail with ERROR_DISK_FULL, as on a full disk.
void SetFreeDiskSpaceForTesting(long long bytes);
// Test support: the error that a write past the free disk space fails with (ERROR_DISK_FULL, the default);
// 0 makes that write come short and return TRUE with no error.
void SetDiskFullErrorForTesting(DWORD error);

}  // namespace ztc::files
