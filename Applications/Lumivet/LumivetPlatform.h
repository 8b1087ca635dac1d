#pragma once
// The platform services the checker uses, in one narrow seam: Windows paths to native ones, and starting a
// program from a path and a Windows parameter string without a shell.

#include <string>
#include <vector>

namespace lumivet::platform {

// ".\x", "x\y", "C:\x" and native paths ("/x") to the path to open here.
std::string ToNativePath(const std::string& path);

// Splits a Windows parameter string into arguments by the Windows rules (blanks separate outside quotes;
// 2n backslashes before a quote give n and the quote delimits; 2n+1 give n and a literal quote).
std::vector<std::string> SplitWindowsParameters(const std::string& parameters);

// Starts the program with the parameters, without waiting; a missing "X.exe" falls back to "X". False when
// it could not be started.
bool StartProgram(const std::string& program, const std::string& parameters);

}  // namespace lumivet::platform
