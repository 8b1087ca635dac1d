#include "Platform/Testing/OpenJpegDecoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace ztc::testing {

std::vector<DecodedSize> DecodeWithOpenJpeg(const std::filesystem::path& file) {
  const std::filesystem::path folder = std::filesystem::path(file).concat(".decoded");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Arguments without a shell: the file names may hold any character.
  std::string input = file.string();
  std::string output = (folder / "out.pgx").string();
  char program[] = "opj_decompress";
  char inFlag[] = "-i";
  char outFlag[] = "-o";
  char* argv[] = {program, inFlag, input.data(), outFlag, output.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child) return {};
  std::vector<DecodedSize> sizes;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return sizes;
  for (int c = 0;; ++c) {
    std::ifstream in(folder / ("out_" + std::to_string(c) + ".pgx"));
    if (!in) break;
    std::string line;
    std::getline(in, line);  // "PG ML + 8 <width> <height>"
    std::istringstream fields(line);
    std::string pg, order, sign;
    int depth = 0;
    DecodedSize size;
    fields >> pg >> order >> sign >> depth >> size.width >> size.height;
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace ztc::testing
