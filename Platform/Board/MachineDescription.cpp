/*
 * Turns the text of a machine description into a list of board configurations, or into one error
 * message and no boards. Loading first settles what stands at the path, then hands the whole text
 * to the parser, which goes line by line and word by word. Each board starts from its variant's
 * defaults, which its options then change from left to right. The parser judges an option by the
 * error string, not by the returned flag, so a failing option must set it.
 */
#include "Platform/Board/MachineDescription.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace board {

namespace {

// The whole text must be one number: "12x" fails because from_chars stops before the end, and a
// value too large for unsigned long fails through ec.
bool ParseNumber(std::string_view text, unsigned long& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Keeps empty items: "0,,1" gives "0", "" and "1", so the callers refuse a stray comma as a bad
// item. The items are views into the caller's text and last no longer than it does.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const auto comma = text.find(',');
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

// The last of "absent" and "fitted" wins, while faults add up. Settings before a bad word have
// already changed chip, so the caller must drop it after a failure.
bool ParseChip(std::string_view list, ChipConfig& chip, std::string& error) {
  for (std::string_view item : SplitList(list)) {
    const std::string_view word = item;
    if (word == "absent") {
      chip.fitted = false;
    } else if (word == "fitted") {
      chip.fitted = true;
    } else if (word == "no-revision") {
      chip.faults.noRevision = true;
    } else if (word == "no-boot") {
      chip.faults.noBoot = true;
    } else if (word == "late-boot") {
      chip.faults.lateBoot = true;
    } else if (word == "wrong-code") {
      chip.faults.wrongCode = true;
    } else {
      error = "unknown chip setting \"" + std::string(item) + "\"";
      return false;
    }
  }
  return true;
}

// Takes even values up to 0xFE, the eight-bit form of an I2C address with the read/write bit
// clear; 0x89 is refused.
bool ParseAddress(std::string_view text, std::uint8_t& address) {
  unsigned long number = 0;
  if (!ParseNumber(text, number) || number > 0xFF || (number & 1)) return false;
  address = static_cast<std::uint8_t>(number);
  return true;
}

bool ParseOption(std::string_view option, BoardConfig& config, std::string& error) {
  const auto equals = option.find('=');
  if (equals == std::string_view::npos) {
    error = "option \"" + std::string(option) + "\" has no value";
    return false;
  }
  const std::string_view key = option.substr(0, equals);
  const std::string_view value = option.substr(equals + 1);
  std::uint8_t address = 0;
  if (key == "chip0" || key == "chip1") return ParseChip(value, config.chips[key == "chip1"], error);
  // A known key with a value outside its choices falls through to the message at the end, so
  // "decoder=0x42" is reported as an unknown option.
  if (key == "decoder" && ParseAddress(value, address) && (address == 0x88 || address == 0x40)) {
    config.decoderAddress = address;
    return true;
  }
  if (key == "encoder" && ParseAddress(value, address) && (address == 0x54 || address == 0xD4)) {
    config.encoderAddress = address;
    return true;
  }
  if (key == "i2c-silent") {
    for (std::string_view item : SplitList(value)) {
      if (!ParseAddress(item, address)) {
        error = "bad I2C address \"" + std::string(item) + "\"";
        return false;
      }
      config.silentI2cDevices.insert(address);
    }
    return true;
  }
  if (key == "mux" && value == "no-readback") {
    config.muxReadsBack = false;
    return true;
  }
  if (key == "hd-input" && (value == "1080i" || value == "720p")) {
    config.hdModuleInput = value == "720p" ? VideoStandard::Hd720p : VideoStandard::Hd1080i;
    return true;
  }
  if (key == "dma-stall") {
    for (std::string_view item : SplitList(value)) {
      if (item != "0" && item != "1") {
        error = "bad DMA channel \"" + std::string(item) + "\"";
        return false;
      }
      config.dmaStalls[item == "1"] = true;
    }
    return true;
  }
  error = "unknown option \"" + std::string(option) + "\"";
  return false;
}

}  // namespace

bool ParseMachineDescription(std::string_view text, std::vector<BoardConfig>& boards, std::string& error) {
  boards.clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  // Blank and comment lines count too, so the number in a message is the line's place in the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    std::string variantName;
    std::optional<BoardVariant> variant;
    if (keyword == "board" && (words >> variantName)) variant = VariantFromName(variantName);
    std::string message;
    if (!variant) {
      message = keyword == "board" ? "unknown board variant \"" + variantName + "\""
                                   : "expected \"board <variant>\"";
    } else {
      // Built apart from boards and added once its options have passed, so a half-applied line
      // never gets into the list.
      BoardConfig config = BoardConfig::ForVariant(*variant);
      for (std::string option; message.empty() && (words >> option);) ParseOption(option, config, message);
      if (message.empty()) boards.push_back(config);
    }
    if (!message.empty()) {
      error = std::string(kMachineDescriptionFile) + " line " + std::to_string(number) + ": " + message;
      boards.clear();
      return false;
    }
  }
  return true;
}

bool LoadMachineDescription(const std::filesystem::path& systemRoot, std::vector<BoardConfig>& boards,
                            std::string& error) {
  namespace fs = std::filesystem;
  const fs::path path = systemRoot / kMachineDescriptionFile;
  boards.clear();
  std::error_code ec;
  // Looks at the entry itself, not at a link's target. A check that follows links would report a
  // dangling link as not found and so give the default board.
  const fs::file_status entry = fs::symlink_status(path, ec);
  if (entry.type() == fs::file_type::not_found) {
    boards = {BoardConfig::ForVariant(BoardVariant::HdModule)};
    return true;
  }
  // A description that is there but cannot be one is said, never taken for no file or for no boards.
  if (fs::is_symlink(entry) && !fs::exists(path, ec)) {
    error = path.string() + " is a link to " + fs::read_symlink(path, ec).string() +
            ", which does not exist: the machine has no boards";
    return false;
  }
  if (fs::is_directory(path, ec)) {
    error = path.string() + " is a folder, not a machine description: the machine has no boards";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  if (file.is_open()) text << file.rdbuf();
  if (!file.is_open() || file.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  // Only zero bytes are refused here; a file with nothing but comments goes on to the parser and
  // succeeds with no boards.
  if (text.str().empty()) {
    error = path.string() + " is empty: the machine has no boards";
    return false;
  }
  return ParseMachineDescription(text.str(), boards, error);
}

}  // namespace board
