#pragma once
// Windows path forms on this machine, and the Win32 functions on paths.
//
// Mapping (see ztc::SystemRoot):
//   "C:\Windows\x", "\SystemRoot\x", "\??\C:\Windows\x"  ->  <root>/Windows/x
//   "D:\dir\file", "D:/dir/file", "D:file"                ->  <root>/D/dir/file
//   "\dir\file"                                            ->  <root>/C/dir/file
//   ".\file", "dir\file", "..\file"                        ->  relative to the current folder
//   "/native/path"                                         ->  unchanged
// In the forms under the root, "." and ".." are resolved below the drive's root (or the UNC folder); a path
// that climbs above it ("C:\..\x") is refused: NativePath gives an empty path and the functions here fail
// with ERROR_ACCESS_DENIED.
// Names compare case-insensitively as on Windows: each part of the path that exists on disk in another case
// is replaced by the name on disk ("encType2.KEL" finds "enctype2.kel"); parts that do not exist stay as
// given. The folder of a drive and the Windows folder are made when a path first names them, as they
// always exist on Windows.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Base/WinTypes.h"

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

namespace ztc::files {

std::filesystem::path NativePath(std::string_view path);

// std::fopen on a Windows path; null with the last error set on failure.
std::FILE* OpenFile(std::string_view path, const char* mode);

}  // namespace ztc::files

// "C:\Windows" and "C:\Windows\system32". Return the length without the terminating zero, or the size
// needed including it when the buffer is too short.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
// The current folder as a native path.
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
// The native path of the program (module null) or of the shared object that holds the handle from dlopen.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

DWORD GetFileAttributes(LPCSTR path);
// Fails with ERROR_SHARING_VIOLATION while this process holds the file open without FILE_SHARE_DELETE.
BOOL DeleteFile(LPCSTR path);
BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists);
BOOL MoveFile(LPCSTR existing, LPCSTR target);
BOOL CreateDirectory(LPCSTR path, const void* securityAttributes);
BOOL RemoveDirectory(LPCSTR path);

#define GetWindowsDirectoryA GetWindowsDirectory
#define GetSystemDirectoryA GetSystemDirectory
#define GetCurrentDirectoryA GetCurrentDirectory
#define SetCurrentDirectoryA SetCurrentDirectory
#define GetModuleFileNameA GetModuleFileName
#define GetFileAttributesA GetFileAttributes
#define DeleteFileA DeleteFile
#define CopyFileA CopyFile
#define MoveFileA MoveFile
#define CreateDirectoryA CreateDirectory
#define RemoveDirectoryA RemoveDirectory
