#pragma once
// The system root: the one folder that holds what a Windows machine would (registry files, the Windows
// folder, drive folders, the machine description).

#include <filesystem>

namespace ztc {

// ZTC_SYSTEM_ROOT when set and not empty, else ~/.local/share/ztc740. Read on every call, so a process (or a
// test case) that changes the variable sees the new root at once.
std::filesystem::path SystemRoot();

// <root>/Windows, the folder that "C:\Windows" and "\SystemRoot" name.
std::filesystem::path WindowsFolder();

// <root>/<letter>, the folder that the drive "<letter>:\" names (letter upper case).
std::filesystem::path DriveFolder(char letter);

}  // namespace ztc
