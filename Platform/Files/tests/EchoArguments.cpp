// Test helper: writes its working folder and each argument after the program name, each ended by a zero
// byte, to echo.out in its working folder (through a temporary file, so that the file appears complete).
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) return 1;
  std::FILE* out = std::fopen("echo.out.tmp", "wb");
  if (!out) return 1;
  std::fwrite(folder, 1, std::string(folder).size() + 1, out);
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, out);
  std::fclose(out);
  return std::rename("echo.out.tmp", "echo.out") == 0 ? 0 : 1;
}
