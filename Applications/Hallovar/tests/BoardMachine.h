#pragma once
// The simulated machine of the demonstration's board tests: firmware in the system root, a machine
// description, and the proxy extensions and stream filters registered as the installation does. The machine
// boots at the first board search of the test.

#include <cstdint>
#include <filesystem>
#include <string>

namespace hallovar_testing {

// Firmware, "board two-chip-sd" as the machine, and the plug-ins.
void InstallBoardMachine();
// Replaces the machine description; call before the first board search.
void WriteMachine(const char* description);
// Stops and removes the booted boards (their handles closed first).
void ShutdownMachine();
// Pictures a board (by slot) has put out on its video output.
std::uint64_t Shown(int board);
// A compressed stream file "clip.bin" in the working folder: `count` small pictures, its header naming the
// video mode.
std::filesystem::path WriteClip(int count, unsigned char videoMode);
// The error log of the working folder.
std::string ErrorLog();

}  // namespace hallovar_testing
