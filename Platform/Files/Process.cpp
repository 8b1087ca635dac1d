/*
 * Finds and starts outside programs from Windows-style strings. SpawnProgram and StartProgram both
 * go through Spawn, which checks the folder, finds the program, splits the parameters and calls
 * posix_spawn. They differ in who collects the child's exit: the caller of SpawnProgram must do
 * it, while StartProgram leaves it to a detached thread. ShellExecute wraps StartProgram and turns
 * its Win32 error into a result code.
 */
#include "Platform/Files/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "Platform/Files/LastError.h"
#include "Platform/Files/Paths.h"

extern char** environ;

namespace ztc::files {

namespace {

bool IsProgram(const std::string& path) {
  struct stat info {};
  // Folders can pass the X_OK test too, so a regular file is asked for.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".exe";
}

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // A name with a slash already says where the program is, so PATH does not apply.
  if (!path || name.empty() || name.find('/') != std::string::npos) return {};
  std::string_view folders(path);
  while (true) {
    const std::size_t end = folders.find(':');
    std::string folder(folders.substr(0, end));
    // An empty PATH entry stands for the current folder: "a::b" searches "a", "." and "b".
    if (folder.empty()) folder.push_back('.');
    const std::string candidate = folder + "/" + name;
    if (IsProgram(candidate)) return candidate;
    if (end == std::string_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return {};
}

// A relative program path (".\tool.exe") names the program in the folder it is started in, as the shell
// resolves it; without such a program there, the current folder and PATH as for any path.
std::string ProgramIn(std::string_view programPath, const std::string& directory) {
  const std::filesystem::path relative = NativePath(programPath);
  if (!directory.empty() && !relative.empty() && relative.is_relative()) {
    if (std::string found = FindProgram((std::filesystem::path(directory) / relative).string());
        !found.empty())
      return found;
  }
  return FindProgram(programPath);
}

DWORD Spawn(std::string_view programPath, std::string_view parameters, std::string_view folder,
            pid_t* pidOut) {
  std::string directory;
  if (!folder.empty()) {
    directory = NativePath(folder).string();
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      // When both the folder and the program are missing, the missing program is the one reported.
      return FindProgram(programPath).empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
  }
  const std::string program = ProgramIn(programPath, directory);
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  // argv[0] is the program's native path, so that it can find files beside itself; the rest exactly as
  // split.
  std::vector<std::string> arguments = SplitCommandLine(parameters);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so they are taken only after the insert,
  // which may move them, and arguments must stay unchanged until posix_spawn returns.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes in the child alone; the current folder of this process, shared by its
  // threads, stays as it is.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  // posix_spawn returns its error number and does not report it through errno.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(error);
  if (pidOut) *pidOut = pid;
  return 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  int quotes = 0;  // 1 while inside quotes
  // Backslashes are counted and held back, as their meaning depends on whether a quote follows.
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (c == '\\') {
      ++backslashes;
      inArgument = true;
      continue;
    }
    if (c == '"') {
      // Three backslashes and a quote give one backslash and a literal quote; two and a quote give
      // one backslash and switch quoting.
      current.append(backslashes / 2, '\\');
      inArgument = true;
      if (backslashes % 2 == 1) {
        current += '"';
      } else {
        ++quotes;
      }
      backslashes = 0;
      // A run of further quotes: every third one of the count so far is a literal quote.
      while (i + 1 < parameters.size() && parameters[i + 1] == '"') {
        ++i;
        // In "a""b c" the opening quote counts 1 and the doubled one 2 and 3, which adds a literal
        // quote and ends quoting; the blank then separates, giving a"b and c.
        if (++quotes == 3) {
          current += '"';
          quotes = 0;
        }
      }
      // A count of 2 is a quoted section opened and closed. An empty pair of quotes still yields
      // an empty argument, since inArgument is set.
      if (quotes == 2) quotes = 0;
      continue;
    }
    current.append(backslashes, '\\');
    backslashes = 0;
    if ((c == ' ' || c == '\t') && quotes == 0) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      continue;
    }
    current += c;
    inArgument = true;
  }
  // Backslashes at the very end precede no quote and stay literal, as in "dir\". An unclosed quote
  // is accepted, and its text becomes the last argument.
  current.append(backslashes, '\\');
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

std::string FindProgram(std::string_view programPath) {
  if (programPath.empty()) return {};
  const std::string native = NativePath(programPath).string();
  if (IsProgram(native)) return native;
  if (EndsWithExe(native)) {
    const std::string bare = native.substr(0, native.size() - 4);
    if (IsProgram(bare)) return bare;
  }
  // The folder is dropped for this search, so "C:\tools\x.exe" may end as "x.exe" or "x" on PATH.
  // A refused path is empty here and finds nothing.
  const std::string name = std::filesystem::path(native).filename().string();
  if (std::string found = OnPath(name); !found.empty()) return found;
  if (EndsWithExe(name)) return OnPath(name.substr(0, name.size() - 4));
  return {};
}

DWORD SpawnProgram(std::string_view programPath, std::string_view parameters, std::string_view folder,
                   pid_t* pid) {
  return Spawn(programPath, parameters, folder, pid);
}

DWORD StartProgram(std::string_view programPath, std::string_view parameters, std::string_view folder,
                   pid_t* pidOut) {
  pid_t pid = -1;
  const DWORD error = Spawn(programPath, parameters, folder, &pid);
  if (error) return error;
  if (pidOut) *pidOut = pid;
  // Nobody waits for the program: a thread of its own collects its exit so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    // A signal may interrupt the wait, which is then repeated; pid is captured by value because
    // the thread outlives this call.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace ztc::files

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  auto result = [](INT code) { return reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(code)); };
  // The verb is compared exactly, so "Open" is refused.
  if (operation && std::string_view(operation) != "open") {
    SetLastError(ERROR_NO_ASSOCIATION);
    return result(SE_ERR_NOASSOC);
  }
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return result(SE_ERR_FNF);
  }
  const DWORD error =
      ztc::files::StartProgram(file, parameters ? parameters : "", directory ? directory : "");
  SetLastError(error);
  switch (error) {
    case 0:
      return result(42);
    case ERROR_FILE_NOT_FOUND:
      return result(SE_ERR_FNF);
    case ERROR_PATH_NOT_FOUND:
      return result(SE_ERR_PNF);
    case ERROR_ACCESS_DENIED:
      return result(SE_ERR_ACCESSDENIED);
    case ERROR_NOT_ENOUGH_MEMORY:
      return result(SE_ERR_OOM);
    default:
      // Failure must stay at 32 or below, so an error too large for that range, such as 87, is
      // returned as SE_ERR_NOASSOC; the last error keeps the real value.
      return result(static_cast<INT>(error < 32 ? error : SE_ERR_NOASSOC));
  }
}
