/*
 * Makes synthetic JPEG2000 pictures in memory, packs them into a stream file and decodes
 * code-streams back into sample planes. OpenJPEG does its input and output through four callbacks
 * that work on a MemoryStream, which belongs to the calling function and must outlive the codec's
 * stream. Encoding and decoding both release their OpenJPEG objects on success and failure alike;
 * a failed encode gives an empty vector, a failed decode no value.
 */
#include "Filters/Common/Testing/CodeStreams.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "Filters/Common/StreamFile.h"

namespace filters_testing {

namespace {

// The position may lie past the end of the bytes: a read there reports the end, and a write there
// first fills the gap with zeros.
struct MemoryStream {
  std::vector<BYTE> bytes;
  std::size_t position = 0;
};

// Overwrites in place after a seek back and grows the vector only as needed: with 10 bytes,
// position 8 and count 4 it grows to 12.
OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->position + count > s->bytes.size()) s->bytes.resize(s->position + count);
  std::memcpy(s->bytes.data() + s->position, buffer, count);
  s->position += count;
  return count;
}

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  // OpenJPEG recognises the end of a stream by -1, not by a count of 0.
  if (s->position >= s->bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
  // A request past the end is cut short: 4 bytes asked for at position 8 of 10 gives 2.
  const std::size_t n = std::min<std::size_t>(count, s->bytes.size() - s->position);
  std::memcpy(buffer, s->bytes.data() + s->position, n);
  s->position += n;
  return n;
}

// The sum is signed, so a negative count moves back.
OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  s->position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(s->position) + count);
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* user) {
  static_cast<MemoryStream*>(user)->position = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

opj_stream_t* StreamOver(MemoryStream& memory, bool input) {
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
  // The null free function leaves the memory with the caller when the stream is destroyed.
  opj_stream_set_user_data(stream, &memory, nullptr);
  if (input) {
    opj_stream_set_read_function(stream, Read);
    // OpenJPEG works out how many bytes are left from this length, so the vector must be filled
    // beforehand.
    opj_stream_set_user_data_length(stream, memory.bytes.size());
  } else {
    opj_stream_set_write_function(stream, Write);
  }
  opj_stream_set_skip_function(stream, Skip);
  opj_stream_set_seek_function(stream, Seek);
  return stream;
}

}  // namespace

std::vector<BYTE> EncodeCodeStream(int width, int height, int components, int seed) {
  std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(components));
  for (auto& p : parameters) {
    // Zeroing leaves the origin at 0,0 and the samples unsigned; the steps of 1 below mean no
    // subsampling.
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(width);
    p.h = static_cast<OPJ_UINT32>(height);
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components), parameters.data(),
                                        components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  // opj_image_create does not set the image's own extent, and the encoder takes the picture area
  // from it.
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  // The mask keeps samples within 8 bits. For seed 1, component 1, pixel 2: 2 * 4 + 40 + 17 = 65.
  for (int c = 0; c < components; ++c)
    for (int i = 0; i < width * height; ++i)
      image->comps[c].data[i] = (i * (seed + 3) + c * 40 + seed * 17) & 0xFF;

  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  // One quality layer with a target ratio of 8:1, so decoded samples need not equal the source. A
  // 64 x 48 picture of 3 components has 9216 raw bytes and aims at about 1152.
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 8;
  cp.cp_disto_alloc = 1;
  // Two resolutions mean a single wavelet split: 64 x 48 and 32 x 24.
  cp.numresolution = 2;
  MemoryStream out;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = StreamOver(out, false);
  const bool ok = opj_setup_encoder(codec, &cp, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out.bytes : std::vector<BYTE>{};
}

// Uses the record index as seed, so the pictures differ within a file but repeat from one call to
// the next. A count of 0 gives the header alone.
std::vector<BYTE> MakeCompressedStreamFile(int count, BYTE videoMode) {
  const tStreamFileHeader header = MakeCompressedStreamFileHeader(videoMode);
  const auto headerBytes = StreamFileHeaderBytes(header, eStreamFileForm::Compressed);
  std::vector<BYTE> file(headerBytes.begin(), headerBytes.end());
  for (int i = 0; i < count; ++i) {
    const std::vector<BYTE> picture = EncodeCodeStream(64, 48, 3, i);
    const tSampleRecordHeader record = MakeSampleRecordHeader(static_cast<DWORD>(picture.size()));
    const BYTE* at = reinterpret_cast<const BYTE*>(&record);
    file.insert(file.end(), at, at + sizeof record);
    file.insert(file.end(), picture.begin(), picture.end());
  }
  return file;
}

std::optional<DecodedPicture> DecodeCodeStream(const BYTE* data, std::size_t size) {
  // The input is copied, so the caller's buffer is not touched by the callbacks.
  MemoryStream in{std::vector<BYTE>(data, data + size), 0};
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_stream_t* stream = StreamOver(in, true);
  opj_image_t* image = nullptr;
  std::optional<DecodedPicture> result;
  if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
      opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)) {
    // The picture size comes from the reference grid; a subsampled component's plane can be
    // smaller, such as 32 wide in a 64 wide picture.
    result = DecodedPicture{static_cast<int>(image->x1 - image->x0),
                            static_cast<int>(image->y1 - image->y0),
                            static_cast<int>(image->numcomps),
                            {}};
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
      const opj_image_comp_t& comp = image->comps[c];
      // Samples are copied row by row because the image is destroyed below. Widening comp.w first
      // keeps the product from wrapping at 32 bits.
      DecodedPicture::Plane plane{static_cast<int>(comp.w), static_cast<int>(comp.h),
                                  static_cast<int>(comp.prec),
                                  std::vector<int>(comp.data, comp.data + std::size_t{comp.w} * comp.h)};
      result->planes.push_back(std::move(plane));
    }
  }
  // The image stays null if decoding stops before opj_read_header creates it.
  if (image) opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return result;
}

}  // namespace filters_testing
