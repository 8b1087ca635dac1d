/*
 * Turns Windows-style paths and parameter strings into what a POSIX system needs to start a
 * program. StartProgram converts the path, splits the parameters into an argument list and hands
 * both to execv, so no shell interprets them.
 */
#include "Applications/Lumivet/LumivetPlatform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace lumivet::platform {

// A path starting with "/" is returned unchanged. A drive letter becomes a lower-case folder under
// ZTC_SYSTEM_ROOT, or under the current folder when that is not set: with the root "/srv",
// "C:\x\y.exe" gives "/srv/c/x/y.exe".
std::string ToNativePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  if (native.size() >= 3 && std::isalpha(static_cast<unsigned char>(native[0])) && native[1] == ':' &&
      native[2] == '/') {
    const char* root = std::getenv("ZTC_SYSTEM_ROOT");
    const std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(native[0]))));
    return (std::filesystem::path(root ? root : ".") / drive / native.substr(3)).string();
  }
  return native;
}

std::vector<std::string> SplitWindowsParameters(const std::string& parameters) {
  std::vector<std::string> arguments;
  std::string current;
  // Kept apart from the text so that an empty quoted argument survives: a "" b gives three
  // arguments, the middle one empty.
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < parameters.size();) {
    const char c = parameters[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      std::size_t count = 0;
      while (i < parameters.size() && parameters[i] == '\\') ++count, ++i;
      if (i < parameters.size() && parameters[i] == '"') {
        // Three backslashes and a quote give one backslash and a literal quote. With two, one
        // backslash is added and the quote is left for the next pass, which toggles the quoting.
        current.append(count / 2, '\\');
        if (count % 2) {
          current.push_back('"');
          ++i;
        }
      } else {
        // Backslashes not followed by a quote are ordinary text, so C:\a\b stays as it is.
        current.append(count, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
        current.push_back('"');  // "" inside quotes is one literal quote
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current.push_back(c);
    ++i;
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

bool StartProgram(const std::string& program, const std::string& parameters) {
  std::string path = ToNativePath(program);
  // More than four characters are required so that something remains once the extension is cut
  // off.
  if (!std::filesystem::exists(path) && path.size() > 4) {
    std::string stem = path.substr(0, path.size() - 4);
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".exe" && std::filesystem::exists(stem)) path = stem;
  }
  if (access(path.c_str(), X_OK) != 0) return false;
  std::vector<std::string> arguments = SplitWindowsParameters(parameters);
  arguments.insert(arguments.begin(), path);
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must not change until execv has used
  // it.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Two forks so that the program is nobody's child here and leaves no zombie; the caller does not wait
  // for it.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (fork() == 0) {
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit ends the copied process without running the caller's
      // exit handlers or flushing its buffered output a second time.
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  // Collects the middle process, which exits right after its fork, so this wait is short.
  waitpid(child, &status, 0);
  return true;
}

}  // namespace lumivet::platform
