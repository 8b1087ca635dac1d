/*
 * Turns Windows path strings into native paths under the system root and carries out the Win32
 * path functions on the result with POSIX calls. NativePath strips a prefix, picks a root folder
 * by the form of the path, resolves "." and ".." as text and then matches the parts one after
 * another with the names on disk. The Win32 functions that take a path reject null, convert, test
 * for a refused path and only then touch the disk, reporting failure through the last error. Names
 * are looked up afresh on each call; deleting and overwriting by copy also ask the table of open
 * files first.
 */
#include "Platform/Files/Paths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "Platform/Files/FileTable.h"
#include "Platform/Files/LastError.h"
#include "Platform/Files/SystemRoot.h"

namespace ztc::files {

namespace {

// Folds ASCII letters only, whatever the locale; bytes outside ASCII, as in UTF-8 names, must
// match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::vector<std::string> SplitParts(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the last character so that the final part is stored without a separator
  // behind it. Empty parts are dropped: "a\\b/" with a doubled separator gives just "a" and "b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The entry of folder whose name equals name ignoring case; name itself when it exists as given or
// nothing matches.
std::string MatchInFolder(const std::filesystem::path& folder, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat info {};
  const std::filesystem::path exact = folder / name;
  // The exact spelling wins when the folder holds several names that differ only in case. lstat
  // does not follow links, so a link whose target is gone still counts as an existing name.
  if (::lstat(exact.c_str(), &info) == 0) return name;
  // An empty folder is the start of a relative path, which means the current folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return name;
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    // The first match in readdir order is taken, and that order is not defined when several names
    // differ only in case.
    if (EqualsNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Takes "." and ".." out of parts, each ".." with the part before it; false when a ".." would climb above the
// first part (out of the folder that the parts are under).
bool Normalise(std::vector<std::string>& parts) {
  // {"a", "..", "b"} becomes {"b"}; {"a", "..", ".."} fails at the second "..", where nothing is
  // left to take away. After a failure parts has been moved from and must not be used.
  std::vector<std::string> kept;
  for (auto& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return false;
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  parts = std::move(kept);
  return true;
}

// base grows part by part, so each name is looked up in the folder as already spelled on disk.
// Once a part is missing, the lookups below it find no folder and the remaining parts stay as
// given.
std::filesystem::path Resolve(std::filesystem::path base, const std::vector<std::string>& parts) {
  // A drive's root and the Windows folder always exist on Windows; here they are made when first named.
  std::error_code ignored;
  // A failure is not reported here; it shows when the caller uses the path.
  std::filesystem::create_directories(base, ignored);
  for (const auto& part : parts) base /= MatchInFolder(base, part);
  return base;
}

}  // namespace

// An empty result has two causes: the input was empty, or it climbed above its root. Callers tell
// them apart by looking at the input again.
std::filesystem::path NativePath(std::string_view path) {
  if (path.empty()) return {};
  // Tested before any separator handling, as the direction of the slash decides: "/dir" is native,
  // "\dir" is a folder on drive C.
  if (path[0] == '/') return std::filesystem::path(path);  // already native
  // Kernel and long-path prefixes.
  for (std::string_view prefix : {"\\??\\", "\\\\?\\", "\\DosDevices\\"}) {
    // A prefix with nothing behind it is left in place, so path is never empty below and path[0]
    // can be read.
    if (path.size() > prefix.size() && EqualsNoCase(path.substr(0, prefix.size()), prefix)) {
      path.remove_prefix(prefix.size());
      break;
    }
  }
  // Paths under the system root: the parts below a drive's root (or below the UNC folder), with ".."
  // resolved there; a path that climbs above that root is refused.
  std::vector<std::string> parts;
  char drive = 0;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    // There is no current folder per drive, so "D:file" means the same as "D:\file", and "D:"
    // alone gives the drive's folder itself.
    drive = path[0];
    parts = SplitParts(path.substr(2));
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (path.size() >= 4 && path[2] == '.' && IsSeparator(path[3]))
      return std::filesystem::path(path);  // device
    // drive stays 0, which selects the UNC folder below: "\\host\share\f" becomes
    // <root>/UNC/host/share/f.
    parts = SplitParts(path);
  } else if (IsSeparator(path[0])) {
    drive = 'C';
    parts = SplitParts(path);
    // Renamed so that the test for the Windows folder below catches this form as well.
    if (!parts.empty() && EqualsNoCase(parts[0], "SystemRoot")) parts[0] = "Windows";
  } else {
    parts = SplitParts(path);
    // Relative to the current folder; looked up from there, given back relative.
    std::filesystem::path resolved;
    // A ".." is passed on for the file system to resolve, so a relative path may climb, unlike the
    // forms under the root.
    for (const auto& part : parts) resolved /= MatchInFolder(resolved, part);
    return resolved.empty() ? std::filesystem::path(".") : resolved;
  }
  // Must come before the test for "Windows": "C:\x\..\Windows\y" has to reach the Windows folder,
  // and "C:\Windows\..\x" has to leave it for drive C.
  if (!Normalise(parts)) return {};
  if (!drive) return Resolve(ztc::SystemRoot() / "UNC", parts);
  // The Windows folder lies beside the drive folders and not inside C, so its part is taken off
  // before the rest is resolved.
  if ((drive == 'C' || drive == 'c') && !parts.empty() && EqualsNoCase(parts[0], "Windows")) {
    parts.erase(parts.begin());
    return Resolve(ztc::WindowsFolder(), parts);
  }
  return Resolve(ztc::DriveFolder(drive), parts);
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
  const auto native = NativePath(path);
  if (native.empty()) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::FILE* file = std::fopen(native.c_str(), mode);
  if (!file) SetLastError(Win32ErrorFromErrno(errno));
  return file;
}

}  // namespace ztc::files

namespace {

// A result smaller than size means success. "C:\Windows" has 10 characters: a size of 11 copies it
// and returns 10, while a size of 10 or a null buffer writes nothing and returns 11.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  if (!buffer || size < text.size() + 1) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// NativePath refuses a path that climbs out of the system root with an empty path: the caller is denied it.
bool Refused(LPCSTR path, const std::filesystem::path& native) {
  // An empty input is no refusal; it goes on to the system call, which fails with ENOENT. path
  // must not be null.
  return *path && native.empty();
}

BOOL FailErrno() {
  return Fail(ztc::files::Win32ErrorFromErrno(errno));
}

// ERROR_PATH_NOT_FOUND when the folder of a missing file is missing too, as Windows reports it.
DWORD MissingError(const std::filesystem::path& native) {
  struct stat info {};
  const auto parent = native.parent_path();
  // A bare name has no parent part; its folder is the current one, so only the file can be
  // missing.
  if (!parent.empty() && ::stat(parent.c_str(), &info) != 0) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  return CopyOut("C:\\Windows", buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
  return CopyOut("C:\\Windows\\system32", buffer, size);
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  if (error) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  return CopyOut(current, buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR path) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  const auto native = ztc::files::NativePath(path);
  if (Refused(path, native)) return Fail(ERROR_ACCESS_DENIED);
  // What is missing here is a folder, hence the path error and not the file error.
  if (::chdir(native.c_str()) != 0) return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
  return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  std::error_code error;
  if (!module) {
    path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  } else {
    // A handle from dlopen: its link map names the file.
    link_map* map = nullptr;
    if (::dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
      path = std::filesystem::absolute(map->l_name, error).string();
  }
  if (path.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // With a size of 5, four characters and the zero are stored and 5 is returned; a full copy
  // returns at most size - 1.
  if (size < path.size() + 1) {
    // Truncated as Windows does, with the error set.
    std::memcpy(buffer, path.c_str(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(0);
  return static_cast<DWORD>(path.size());
}

DWORD GetFileAttributes(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const auto native = ztc::files::NativePath(path);
  if (Refused(path, native)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) {
    SetLastError(errno == ENOENT ? MissingError(native) : ztc::files::Win32ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  // access asks about this process's user, so the flag reflects permission to write and not a
  // stored attribute. Folders have returned above and never carry it.
  if (::access(native.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

BOOL DeleteFile(LPCSTR path) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  const auto native = ztc::files::NativePath(path);
  if (Refused(path, native)) return Fail(ERROR_ACCESS_DENIED);
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0)
    return Fail(errno == ENOENT ? MissingError(native) : ERROR_ACCESS_DENIED);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // unlink would succeed on an open file, so the sharing rule has to be asked first. Device and
  // inode identify the file, whichever spelling or hard link named it.
  if (!ztc::files::OpenFiles().MayDelete(info.st_dev, info.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(native.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  const auto from = ztc::files::NativePath(existing);
  const auto to = ztc::files::NativePath(target);
  if (Refused(existing, from) || Refused(target, to)) return Fail(ERROR_ACCESS_DENIED);
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0)
    return Fail(errno == ENOENT ? MissingError(from) : ERROR_ACCESS_DENIED);
  // info now describes the target. An existing target is reported before its sharing is looked at,
  // so failIfExists gives ERROR_FILE_EXISTS even for a file held open.
  if (::stat(to.c_str(), &info) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (!ztc::files::OpenFiles().MayReplace(info.st_dev, info.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  }
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return Fail(ztc::files::Win32ErrorFromErrno(error.value()));
  return TRUE;
}

BOOL MoveFile(LPCSTR existing, LPCSTR target) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  const auto from = ztc::files::NativePath(existing);
  const auto to = ztc::files::NativePath(target);
  if (Refused(existing, from) || Refused(target, to)) return Fail(ERROR_ACCESS_DENIED);
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0)
    return Fail(errno == ENOENT ? MissingError(from) : ERROR_ACCESS_DENIED);
  // rename would silently replace an existing file, so the target is checked beforehand.
  if (::stat(to.c_str(), &info) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (::rename(from.c_str(), to.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL CreateDirectory(LPCSTR path, const void*) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  const auto native = ztc::files::NativePath(path);
  if (Refused(path, native)) return Fail(ERROR_ACCESS_DENIED);
  // Makes the last part only, so a missing parent is a path error. A name that exists in another
  // case was already replaced by the one on disk and ends as EEXIST.
  if (::mkdir(native.c_str(), 0755) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno();
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR path) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  const auto native = ztc::files::NativePath(path);
  if (Refused(path, native)) return Fail(ERROR_ACCESS_DENIED);
  if (::rmdir(native.c_str()) != 0) return FailErrno();
  return TRUE;
}
