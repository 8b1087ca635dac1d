// ztc_firmware_images <folder>: writes encType2.kel, encType2.vrd, decType2.kel and the backups
// encType2_default.kel and decType2_default.kel into the folder (created when missing). Each file is written
// under a temporary name and renamed into place.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Board/Chip/FirmwareImage.h"

namespace {

// Returns false as soon as opening, writing or renaming fails; until the rename succeeds, whatever
// stood at path is left as it was.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for a wrong command line, 1 when the folder or a file cannot be made, 0 when all
  // five are written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: ztc_firmware_images <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // This overload reports through error instead of throwing, and a folder that already exists is
  // no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "ztc_firmware_images: cannot create %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  const auto encoder = board::BuildRawFirmwareImage(board::FirmwareKind::Encoder);
  const auto decoder = board::BuildRawFirmwareImage(board::FirmwareKind::Decoder);
  const auto combined = board::BuildCombinedEncoderImage();
  // The entries refer to the vectors above rather than copying them, so each backup gets the same
  // bytes as its original.
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
  } files[] = {{"encType2.kel", encoder},
               {"encType2.vrd", combined},
               {"decType2.kel", decoder},
               {"encType2_default.kel", encoder},
               {"decType2_default.kel", decoder}};
  // The first failure ends the run; files already renamed stay in place.
  for (const auto& file : files) {
    if (!WriteFile(folder / file.name, file.bytes)) {
      std::fprintf(stderr, "ztc_firmware_images: cannot write %s\n", (folder / file.name).c_str());
      return 1;
    }
  }
  return 0;
}
