#pragma once
// The machine description: which boards the machine has, read from "machine.txt" in the system root.
//
//   # comment (from '#' to the end of the line); blank lines are ignored
//   board <variant> [<option> ...]      one line per board, in PCI slot order
//
// Variants: one-chip-sd (chip 1 only), two-chip-sd, hd-module, hd-variant.
// Options (numbers in decimal or 0x hexadecimal):
//   chip0=<list>, chip1=<list>   comma list of: absent, fitted, no-revision, no-boot, late-boot,
//                                wrong-code
//   decoder=0x88|0x40            address of the SD video decoder
//   encoder=0x54|0xD4            address of the SD video encoder
//   i2c-silent=<addr>[,<addr>]   I2C devices that never acknowledge
//   mux=no-readback              the video multiplexer latch does not read back
//   dma-stall=<ch>[,<ch>]        bridge DMA channels (0, 1) that never move data
//   hd-input=1080i|720p          the camera on the HD module's SDI input (default 1080i)
//
// Without the file the machine has one hd-module board. A file without board lines describes a machine
// without boards; an empty file, a folder or a link to nothing in its place is refused with a message.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Board/BoardConfig.h"

namespace board {

inline constexpr const char* kMachineDescriptionFile = "machine.txt";

// false with a message naming the line when the text is malformed.
bool ParseMachineDescription(std::string_view text, std::vector<BoardConfig>& boards, std::string& error);

// The boards of the machine under systemRoot; false (and no boards) with a message when the file is
// malformed, unreadable, empty, a folder or a dangling link.
bool LoadMachineDescription(const std::filesystem::path& systemRoot, std::vector<BoardConfig>& boards,
                            std::string& error);

}  // namespace board
