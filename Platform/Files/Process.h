#pragma once
// Starting outside programs: a program path and a Windows parameter string, split by the Windows rules into
// an argument vector and started without a shell, so that no character of a name or parameter reaches
// anything but the program itself.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/WinTypes.h"

namespace ztc::files {

// The arguments of a Windows parameter string, split as the Windows command-line rules split the
// arguments after the program name: blanks separate arguments outside quotes; 2n backslashes before a
// quote give n backslashes and the quote opens or closes quoting; 2n+1 backslashes before a quote give n
// backslashes and a literal quote; other backslashes are literal; inside quotes "" gives a literal quote
// and ends quoting.
std::vector<std::string> SplitCommandLine(std::string_view parameters);

// The native program for a program path: the path itself when it names a file; for "X.exe" that does not
// exist, "X" beside it; then the bare name, with and without ".exe", on PATH. Empty when none exists.
std::string FindProgram(std::string_view programPath);

// Starts the program with the split parameters in folder (empty: the current folder), not waited for: the
// child is reaped when it ends. A relative program path (".\tool.exe") is looked for in folder first.
// Returns 0 or a Win32 error (ERROR_FILE_NOT_FOUND for no program, ERROR_PATH_NOT_FOUND for no folder).
// *pid receives the child's id when given.
DWORD StartProgram(std::string_view programPath, std::string_view parameters, std::string_view folder,
                   pid_t* pid = nullptr);

// As StartProgram, but the caller waits for the child (waitpid).
DWORD SpawnProgram(std::string_view programPath, std::string_view parameters, std::string_view folder,
                   pid_t* pid);

}  // namespace ztc::files

inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_SHOW = 5;

inline constexpr INT SE_ERR_FNF = 2;
inline constexpr INT SE_ERR_PNF = 3;
inline constexpr INT SE_ERR_ACCESSDENIED = 5;
inline constexpr INT SE_ERR_OOM = 8;
inline constexpr INT SE_ERR_NOASSOC = 31;

// Verb null or "open": StartProgram(file, parameters, directory). The show command is not used (no
// windows here). Returns a value above 32 on success, else an SE_ERR code; the last error is set too.
HINSTANCE ShellExecute(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);
#define ShellExecuteA ShellExecute
