// kdu_transcode stand-in: -i in.jp2 -o out.j2c -reduce d Clayers=l [-quiet]
// Writes a raw code-stream without the top d resolution levels and the layers from l on.
#include "Tools/Jp2Tools/Jp2Pieces.h"

int main(int argc, char** argv) {
  const jp2tools::ToolOptions options = jp2tools::ParseOptions(argc, argv);
  if (!options.valid) return 2;
  const std::optional<jp2tools::Bytes> file = jp2tools::ReadWholeFile(options.input);
  if (!file) return 3;
  const std::optional<jp2tools::Bytes> codeStream = jp2tools::CodeStreamOf(*file);
  if (!codeStream) return 4;
  const std::optional<jp2tools::Bytes> reduced =
      jp2tools::ReduceCodeStream(*codeStream, options.reduce, options.layers ? options.layers : 0xFFFF);
  if (!reduced) return 4;
  return jp2tools::WriteFileInPlace(options.output, *reduced) ? 0 : 5;
}
