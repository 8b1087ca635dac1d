/*
 * Finds a JPEG2000 code-stream in a block of memory and decodes it with OpenJPEG into separate
 * planes. FindCodeStream gives the offset, DecodeCodeStream wraps the bytes from there in a
 * MemoryReader, and the Read, Skip and Seek callbacks move that reader's position as OpenJPEG asks
 * for data. The header is read and bounded before the pixels are decoded. The planes are then
 * copied into the caller's picture, so the OpenJPEG objects can be destroyed before returning.
 */
#include "Platform/DirectShow/OutsideFilters/J2kPicture.h"

#include <openjpeg.h>

#include <cstring>

namespace dshow::outside {

namespace {

// Borrows its bytes, so the caller's buffer must outlive it. The callbacks keep at between 0 and
// size, so size - at cannot wrap.
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  std::size_t left = reader->size - reader->at;
  // OpenJPEG expects -1, not 0, at the end of the data. A request for more than is left gets just
  // the rest.
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::size_t n = bytes < left ? bytes : left;
  std::memcpy(buffer, reader->data + reader->at, n);
  reader->at += n;
  return n;
}

// Clamps the move to the buffer and returns the distance really moved: with at 10, a skip of -25
// returns -10 and leaves at 0.
OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  if (bytes < 0) {
    std::size_t back = static_cast<std::size_t>(-bytes);
    if (back > reader->at) back = reader->at;
    reader->at -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  std::size_t left = reader->size - reader->at;
  std::size_t n = static_cast<std::size_t>(bytes) < left ? static_cast<std::size_t>(bytes) : left;
  reader->at += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  if (position < 0 || static_cast<std::size_t>(position) > reader->size) return OPJ_FALSE;
  reader->at = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

constexpr std::uint64_t kMaxSide = 8192;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

long FindCodeStream(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 0xFF && data[1] == 0x4F) return 0;
  static const std::uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (size < 12 || std::memcmp(data, kSignature, 12) != 0) return -1;
  // Walk the top-level boxes to the contiguous code-stream box.
  std::size_t at = 0;
  // For example, boxes of 12, 20 and 45 bytes put the jp2c box at 77, and with its 8-byte header
  // the result is 85.
  while (size - at >= 8) {
    std::uint64_t length = BigEndian32(data + at);
    std::size_t header = 8;
    // A length of 1 means that a 64-bit length follows the box type, and 0 that the box runs to
    // the end of the data.
    if (length == 1) {
      if (size - at < 16) return -1;
      length = std::uint64_t(BigEndian32(data + at + 8)) << 32 | BigEndian32(data + at + 12);
      header = 16;
    } else if (length == 0) {
      length = size - at;
    }
    // A length shorter than its own header would stall the walk, and one past the end would make
    // size - at wrap.
    if (length < header || length > size - at) return -1;
    if (std::memcmp(data + at + 4, "jp2c", 4) == 0) return static_cast<long>(at + header);
    at += static_cast<std::size_t>(length);
  }
  return -1;
}

bool DecodeCodeStream(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  long start = FindCodeStream(data, size);
  if (start < 0) return false;
  MemoryReader reader{data + start, size - static_cast<std::size_t>(start)};

  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (stream == nullptr) return false;
  // The reader lives on this stack frame, so the stream gets no function to free it and must be
  // destroyed before returning.
  opj_stream_set_user_data(stream, &reader, nullptr);
  opj_stream_set_user_data_length(stream, reader.size);
  opj_stream_set_read_function(stream, Read);
  opj_stream_set_skip_function(stream, Skip);
  opj_stream_set_seek_function(stream, Seek);

  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  bool ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image);
  // A picture larger than any the system carries, or with more components than a picture has, is refused
  // before anything is allocated for it.
  if (ok) {
    std::uint64_t width = image->x1 - image->x0, height = image->y1 - image->y0;
    ok = image->numcomps >= 1 && image->numcomps <= 4 && width >= 1 && height >= 1 && width <= kMaxSide &&
         height <= kMaxSide;
    for (OPJ_UINT32 c = 0; ok && c < image->numcomps; ++c)
      ok = image->comps[c].dx >= 1 && image->comps[c].dy >= 1 && image->comps[c].prec >= 1 &&
           image->comps[c].prec <= 16;
  }
  ok = ok && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  if (ok) {
    picture.width = static_cast<int>(image->x1 - image->x0);
    picture.height = static_cast<int>(image->y1 - image->y0);
    picture.components.clear();
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
      const opj_image_comp_t& comp = image->comps[c];
      if (comp.data == nullptr) {
        ok = false;
        break;
      }
      DecodedComponent out;
      out.width = static_cast<int>(comp.w);
      out.height = static_cast<int>(comp.h);
      out.dx = static_cast<int>(comp.dx);
      out.dy = static_cast<int>(comp.dy);
      out.isSigned = comp.sgnd != 0;
      // The precision check above keeps shift between -7 and 8. With 12 bits it is 4, so 4095
      // becomes 255; with 5 bits it is -3, so 31 becomes 248.
      const int shift = static_cast<int>(comp.prec) - 8;
      out.samples.resize(static_cast<std::size_t>(out.width) * out.height);
      for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = shift > 0 ? comp.data[i] >> shift : comp.data[i] << -shift;
      picture.components.push_back(std::move(out));
    }
  }
  // Success and failure both end here; image is still null when the header could not be read.
  if (image != nullptr) opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok && !picture.components.empty();
}

}  // namespace dshow::outside
