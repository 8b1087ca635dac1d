/*
 * Builds test input in memory and moves it to and from disk. EncodeCodeStream draws a small
 * synthetic picture and has OpenJPEG compress it into a growable byte sink. The segment functions
 * put a header before such a payload, and the file functions put tagged records behind a stream
 * file header. Each layer takes and returns plain byte vectors, so a test can stop at any level or
 * damage the bytes in between.
 */
#include "Applications/Lumivet/tests/StreamFixtures.h"

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFile.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lumivet::testing {
namespace {

// Output target of one encoder run. position may lie inside bytes after a backward seek, so it is
// kept apart from the vector's size.
struct Sink {
  Bytes bytes;
  std::size_t position = 0;
};

// Overwrites in place where position lies inside the data and grows the vector only for the part
// beyond it. With 100 bytes held and position 90, a write of 20 replaces 10 bytes and leaves 110.
OPJ_SIZE_T WriteSink(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (sink->position + count > sink->bytes.size()) sink->bytes.resize(sink->position + count);
  std::memcpy(sink->bytes.data() + sink->position, buffer, count);
  sink->position += count;
  return count;
}

// Moves on without data; a gap past the end is filled with zeros by resize, so position never
// exceeds the size.
OPJ_OFF_T SkipSink(OPJ_OFF_T count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->position += count;
  if (sink->position > sink->bytes.size()) sink->bytes.resize(sink->position);
  return count;
}

OPJ_BOOL SeekSink(OPJ_OFF_T offset, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->position = static_cast<std::size_t>(offset);
  if (sink->position > sink->bytes.size()) sink->bytes.resize(sink->position);
  return OPJ_TRUE;
}

}  // namespace

// Returns an empty vector when any encoder step fails. spec.values needs at least one entry,
// because its size is the divisor that picks a component's level.
Bytes EncodeCodeStream(const CodeStreamSpec& spec) {
  std::vector<opj_image_cmptparm_t> parameters(spec.components);
  for (auto& p : parameters) {
    std::memset(&p, 0, sizeof p);
    p.dx = static_cast<OPJ_UINT32>(spec.dx);
    p.dy = 1;
    // Rounded up, so a partly covered last column still gets a sample: width 65 with dx 2 gives
    // 33.
    p.w = static_cast<OPJ_UINT32>((spec.width + spec.dx - 1) / spec.dx);
    p.h = static_cast<OPJ_UINT32>(spec.height);
    p.prec = 8;
    p.sgnd = 0;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(spec.components), parameters.data(),
                                        spec.components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SYCC);
  image->x0 = image->y0 = 0;
  // The image area is given in reference grid units, not in samples of the sub-sampled components.
  image->x1 = static_cast<OPJ_UINT32>(spec.width);
  image->y1 = static_cast<OPJ_UINT32>(spec.height);
  for (int c = 0; c < spec.components; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // Levels repeat when there are fewer than components: with two values, component 2 takes
    // values[0] again.
    const int level = spec.values[static_cast<std::size_t>(c) % spec.values.size()];
    for (OPJ_UINT32 y = 0; y < comp.h; ++y) {
      // The pattern adds 0 to 3, so level 128 gives samples 128 to 131; a level above 252 would
      // leave the 8-bit range.
      for (OPJ_UINT32 x = 0; x < comp.w; ++x)
        comp.data[y * comp.w + x] = level + static_cast<int>((x ^ y) & 3);
    }
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;  // lossless
  cp.cp_disto_alloc = 1;
  // Four resolutions mean three halvings, which takes 64 x 48 down to 8 x 6.
  cp.numresolution = 4;
  cp.prog_order = spec.order;
  cp.tcp_mct = 0;
  opj_codec_t* codec = opj_create_compress(spec.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  Sink sink;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // No free function is given, because the sink lives on this stack frame.
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, WriteSink);
  opj_stream_set_skip_function(stream, SkipSink);
  opj_stream_set_seek_function(stream, SeekSink);
  const bool ok = opj_setup_encoder(codec, &cp, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) return {};
  if (spec.zeroTilePartLength) {
    // The bound keeps the four length bytes, i + 6 to i + 9, inside the vector. Only the first
    // tile-part is changed; a Psot of 0 says that it runs to the end of the code-stream.
    for (std::size_t i = 0; i + 10 <= sink.bytes.size(); ++i) {
      if (sink.bytes[i] == 0xFF && sink.bytes[i + 1] == 0x90) {  // SOT: length, tile index, then Psot
        std::memset(&sink.bytes[i + 6], 0, 4);
        break;
      }
    }
  }
  return sink.bytes;
}

// fieldId is set after MakeNrwHeader has filled the header, so it replaces whatever was there.
Bytes MakeSegment(const Bytes& payload, std::uint32_t frameNumber, std::uint8_t videoMode,
                  std::uint8_t fieldId) {
  tNrwHeader header = MakeNrwHeader(frameNumber, videoMode, payload);
  header.fieldId = fieldId;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
  Bytes segment(bytes, bytes + sizeof header);
  segment.insert(segment.end(), payload.begin(), payload.end());
  segment.resize(static_cast<std::size_t>(header.SegmentSize()), 0);  // whole payload words
  return segment;
}

Bytes MakeTwoSegmentSample(const Bytes& chroma, const Bytes& luma, std::uint32_t frameNumber,
                           std::uint8_t videoMode) {
  Bytes sample = MakeSegment(chroma, frameNumber, videoMode);
  // Both segments carry the same frame number, and only the mode tells them apart: videoMode 5
  // gives chroma 5 and luma 4.
  const Bytes lumaSegment = MakeSegment(luma, frameNumber, static_cast<std::uint8_t>(videoMode - 1));
  sample.insert(sample.end(), lumaSegment.begin(), lumaSegment.end());
  return sample;
}

Bytes StreamFileHeader(std::uint8_t videoMode) {
  const tStreamFileHeader header = MakeCompressedStreamFileHeader(videoMode);
  const std::span<const BYTE> bytes = StreamFileHeaderBytes(header, eStreamFileForm::Compressed);
  // The span is only a view, so the bytes are copied into a vector that owns them.
  return Bytes(bytes.begin(), bytes.end());
}

// length is written as given and not compared with any data, so a header can also stand alone or
// announce another size than what follows.
void AppendRecordHeader(Bytes& file, const char tag[4], std::uint32_t length) {
  tSampleRecordHeader header = MakeSampleRecordHeader(length);
  // Exactly four characters are copied; a terminator is neither needed nor stored.
  std::memcpy(header.tag, tag, 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
  file.insert(file.end(), bytes, bytes + sizeof header);
}

void AppendRecord(Bytes& file, const char tag[4], const Bytes& sample) {
  AppendRecordHeader(file, tag, static_cast<std::uint32_t>(sample.size()));
  file.insert(file.end(), sample.begin(), sample.end());
}

Bytes MakeStreamFile(std::uint8_t videoMode, const std::vector<Bytes>& samples) {
  Bytes file = StreamFileHeader(videoMode);
  for (const Bytes& sample : samples) AppendRecord(file, "SMPL", sample);
  return file;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, the same as an empty file.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace lumivet::testing
