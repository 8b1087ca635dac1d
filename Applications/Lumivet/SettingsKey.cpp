/*
 * Keeps typed registry values as small files in one folder. Create has to succeed first, because
 * it sets the folder that QueryValue and SetValue work in; until then both refuse. SetValue writes
 * the layout that QueryValue reads back, so the two must change together.
 */
#include "Applications/Lumivet/SettingsKey.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumivet {

// Until the shared registry store is in place: one file per value under the system root, holding the type
// as 4 little-endian bytes and then the data, written to a temporary file and renamed into place.
bool SettingsKey::Create() {
  const char* root = std::getenv("ZTC_SYSTEM_ROOT");
  if (!root) return false;
  const std::filesystem::path folder = std::filesystem::path(root) / "lumivet-registry" /
                                       "HKEY_CURRENT_USER" / "Software" / "Norwend" / "Lumivet" / "Settings";
  std::error_code error;
  // A folder that already exists is not an error, so Create can be called for every access.
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  folder_ = folder.string();
  return true;
}

std::optional<RegistryValue> SettingsKey::QueryValue(const std::string& name, DWORD maxBytes) const {
  if (folder_.empty()) return std::nullopt;
  std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must hold at least the type. Testing this first also keeps the subtraction from
  // wrapping below zero, and maxBytes is compared with the data alone: a 7-byte file holds 3 data
  // bytes.
  if (bytes.size() < 4 || bytes.size() - 4 > maxBytes) return std::nullopt;
  RegistryValue value;
  // The bytes 02 00 00 00 give type 2. The top byte is widened to DWORD before the shift because a
  // value of 80 hex or more would otherwise reach the sign bit of an int.
  value.type = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  value.data.assign(bytes.begin() + 4, bytes.end());
  return value;
}

bool SettingsKey::SetValue(const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  if (folder_.empty()) return false;
  const std::filesystem::path target = std::filesystem::path(folder_) / name;
  const std::filesystem::path temporary = target.string() + ".tmp";
  {
    // The inner block closes the stream before the rename, so the finished file is what takes the
    // target's name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const char typeBytes[4] = {static_cast<char>(type), static_cast<char>(type >> 8),
                               static_cast<char>(type >> 16), static_cast<char>(type >> 24)};
    out.write(typeBytes, 4);
    // With size 0 the data pointer is not used, and the file holds just the four type bytes.
    if (size) out.write(reinterpret_cast<const char*>(data), size);
    if (!out) return false;
  }
  std::error_code error;
  // The rename replaces an existing value in one step; if writing failed earlier, the old value is
  // still in place.
  std::filesystem::rename(temporary, target, error);
  return !error;
}

}  // namespace lumivet
