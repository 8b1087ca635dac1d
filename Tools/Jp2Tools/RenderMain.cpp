// kdu_render stand-in: -i in.jp2 -o out.bmp
// Decodes the code-stream directly, so a file whose image header states another size than its (reduced)
// code-stream still decodes.
#include "Tools/Jp2Tools/Jp2Pieces.h"

int main(int argc, char** argv) {
  const jp2tools::ToolOptions options = jp2tools::ParseOptions(argc, argv);
  if (!options.valid) return 2;
  const std::optional<jp2tools::Bytes> file = jp2tools::ReadWholeFile(options.input);
  if (!file) return 3;
  const std::optional<jp2tools::Bytes> codeStream = jp2tools::CodeStreamOf(*file);
  if (!codeStream) return 4;
  const std::optional<jp2tools::Picture> picture = jp2tools::DecodeCodeStream(*codeStream);
  if (!picture) return 4;
  return jp2tools::WriteFileInPlace(options.output, jp2tools::BmpOf(*picture)) ? 0 : 5;
}
