/*
 * Finds the JPEG 2000 code-stream in a file held in memory and decodes it with OpenJPEG into plain
 * sample arrays. FindCodeStream yields an offset and a length, and DecodeFrameFile wraps that
 * range in a MemoryStream, whose position the read, skip and seek callbacks share. The bytes are
 * not copied first, so the file vector and the MemoryStream must outlive the decoding. The first
 * error that OpenJPEG reports becomes the caller's reason.
 */
#include "Tools/Viewer/FrameFileDecoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace viewer {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

const std::uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                        0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// Copies no more than is left, so a short read is normal near the end. With nothing left it
// returns -1 cast to OPJ_SIZE_T, which is how OpenJPEG is told of the end of the stream.
OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (stream->position >= stream->size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, stream->size - stream->position);
  std::memcpy(buffer, stream->data + stream->position, n);
  stream->position += n;
  return n;
}

// Keeps the position between 0 and size and returns the distance really moved: -10 from position 4
// goes to 0 and returns -4.
OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (count < 0) {
    const std::size_t back = std::min<std::size_t>(static_cast<std::size_t>(-count), stream->position);
    stream->position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const std::size_t forward =
      std::min<std::size_t>(static_cast<std::size_t>(count), stream->size - stream->position);
  stream->position += forward;
  return static_cast<OPJ_OFF_T>(forward);
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  // An offset equal to size is accepted; the next read then reports the end.
  if (offset < 0 || static_cast<std::size_t>(offset) > stream->size) return OPJ_FALSE;
  stream->position = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

// Keeps the first message and drops later ones, then strips the trailing line breaks.
void KeepError(const char* message, void* user) {
  auto* error = static_cast<std::string*>(user);
  if (error->empty()) *error = message;
  while (!error->empty() && error->back() == '\n') error->pop_back();
}

void IgnoreMessage(const char*, void*) {}

}  // namespace

bool FindCodeStream(const std::vector<std::uint8_t>& file, std::size_t& offset, std::size_t& length,
                    std::string& format, std::string& error) {
  if (file.size() >= 4 && file[0] == 0xFF && file[1] == 0x4F && file[2] == 0xFF && file[3] == 0x51) {
    format = "J2C";
    offset = 0;
    length = file.size();
    return true;
  }
  if (file.size() < sizeof kJp2Signature ||
      std::memcmp(file.data(), kJp2Signature, sizeof kJp2Signature) != 0) {
    error = "not a JPEG 2000 file";
    return false;
  }
  format = "JP2";
  // The signature is itself a box of length 12, so the walk can start at 0 and step over it like
  // any other box.
  std::size_t box = 0;
  while (box + 8 <= file.size()) {
    std::uint64_t boxLength = BigEndian32(&file[box]);
    std::size_t header = 8;
    // Length 1 means that the real length follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (boxLength == 1) {
      if (box + 16 > file.size()) break;
      boxLength = (std::uint64_t{BigEndian32(&file[box + 8])} << 32) | BigEndian32(&file[box + 12]);
      header = 16;
    }
    const std::size_t rest = file.size() - box;
    // Testing against rest before adding keeps box + boxLength from overflowing. With 48 bytes in
    // the file and a box at 32, a length of 100000 gives end 48.
    const std::size_t end = boxLength == 0 || boxLength > rest ? file.size() : box + boxLength;
    if (std::memcmp(&file[box + 4], "jp2c", 4) == 0) {
      offset = box + header;
      // A jp2c length smaller than its header would put end before offset; the range is then empty
      // instead of wrapping round to a huge size.
      length = end > offset ? end - offset : 0;
      return true;
    }
    if (boxLength != 0 && boxLength < header) break;  // a box shorter than its own header
    // Here end is the end of the file or at least header bytes further on, so the loop must
    // finish.
    box = end;
  }
  error = "no code-stream box";
  return false;
}

// True only when each component has samples. Components are appended, so frame has to arrive
// without any, and after a false return it may be partly filled.
bool DecodeFrameFile(const std::vector<std::uint8_t>& file, DecodedFrame& frame, std::string& error) {
  std::size_t offset = 0;
  std::size_t length = 0;
  if (!FindCodeStream(file, offset, length, frame.format, error)) return false;

  MemoryStream memory{file.data() + offset, length, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // No free function is given because memory lives on this stack frame.
  opj_stream_set_user_data(stream, &memory, nullptr);
  opj_stream_set_user_data_length(stream, length);
  opj_stream_set_read_function(stream, ReadStream);
  opj_stream_set_skip_function(stream, SkipStream);
  opj_stream_set_seek_function(stream, SeekStream);
  // The raw code-stream codec serves JP2 files too, since the stream begins after the jp2c box
  // header.
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_set_error_handler(codec, KeepError, &error);
  opj_set_warning_handler(codec, IgnoreMessage, nullptr);
  opj_set_info_handler(codec, IgnoreMessage, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  // The calls must run in this order, and && stops at the first that fails. The image can exist
  // even when a later step fails, so the clean-up below serves both outcomes.
  bool decoded = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
                 opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  if (decoded) {
    frame.width = static_cast<int>(image->x1 - image->x0);
    frame.height = static_cast<int>(image->y1 - image->y0);
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
      const opj_image_comp_t& comp = image->comps[c];
      if (!comp.data) {
        decoded = false;
        break;
      }
      DecodedComponent out;
      out.width = static_cast<int>(comp.w);
      out.height = static_cast<int>(comp.h);
      out.dx = static_cast<int>(comp.dx);
      out.dy = static_cast<int>(comp.dy);
      out.precision = static_cast<int>(comp.prec);
      out.isSigned = comp.sgnd != 0;
      out.samples.assign(comp.data, comp.data + std::size_t{comp.w} * comp.h);
      frame.components.push_back(std::move(out));
    }
  }
  // Also covers a component without data, for which OpenJPEG may have reported nothing.
  if (!decoded && error.empty()) error = "the code-stream does not decode";
  if (image) opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return decoded;
}

}  // namespace viewer
