#pragma once
// The pieces of the three JPEG2000 command-line tools (compress, render, transcode): their command lines,
// the JP2 box layout, encoding and decoding with OpenJPEG, the code-stream reduction and BMP output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jp2tools {

using Bytes = std::vector<std::uint8_t>;

// Interleaved 8-bit samples, 1 (grey) or 3 (R, G, B) per pixel, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  int components = 0;
  Bytes samples;
};

// The options of a tool's command line: "-i path -o path", "-rate a,b", "-reduce d", "Clayers=n", "-quiet".
struct ToolOptions {
  std::string input;
  std::string output;
  std::vector<double> rates;
  int reduce = 0;
  int layers = 0;
  bool valid = false;
};
ToolOptions ParseOptions(int argc, char** argv);

// Whole files; the output goes to a temporary name beside the target and is renamed into place, so that
// a file that exists is complete.
std::optional<Bytes> ReadWholeFile(const std::string& path);
bool WriteFileInPlace(const std::string& path, const Bytes& bytes);
// Native form of a Windows or native path.
std::string Native(const std::string& path);

// The code-stream inside a JP2 file (the contents of its jp2c box, cut at the file's end), or the file
// itself when it is a raw code-stream.
std::optional<Bytes> CodeStreamOf(const Bytes& file);

// The leading bytes of a JP2 file that our writer lays out: signature, file type, header (image header
// and an enumerated colour box) and the header of the code-stream box.
inline constexpr std::size_t kJp2PreambleSize = 85;
bool HasPlainPreamble(const Bytes& jp2);

// Encodes a JP2 with one quality layer per rate (cumulative bits per pixel, ascending), one tile, LRCP
// order and a start-of-packet marker before each packet.
std::optional<Bytes> EncodeJp2(const Picture& picture, const std::vector<double>& bitsPerPixel);

// Decodes a raw code-stream (J2K).
std::optional<Picture> DecodeCodeStream(const Bytes& codeStream);

// The code-stream with its top `discardLevels` resolution levels and every quality layer from `keepLayers`
// on removed, by dropping their packets; empty when the stream is not of the form EncodeJp2 writes.
std::optional<Bytes> ReduceCodeStream(const Bytes& codeStream, int discardLevels, int keepLayers);

// A BMP file: 24-bit for colour, 8-bit with a grey palette for grey.
Bytes BmpOf(const Picture& picture);

}  // namespace jp2tools
