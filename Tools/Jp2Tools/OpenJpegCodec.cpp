// Encoding and decoding through OpenJPEG, on memory buffers.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace jp2tools {

namespace {

// Exactly one of the two pointers is set: input when decoding, data when encoding. The callbacks
// test input to tell the direction. Neither buffer is owned, so both must outlive the stream.
struct MemoryStream {
  Bytes* data;
  const Bytes* input;
  size_t position = 0;
};

OPJ_SIZE_T ReadFrom(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  // OpenJPEG takes this value, not 0, as the end of the data.
  if (s->position >= s->input->size()) return static_cast<OPJ_SIZE_T>(-1);
  const size_t n = std::min<size_t>(count, s->input->size() - s->position);
  std::memcpy(buffer, s->input->data() + s->position, n);
  s->position += n;
  return n;
}

OPJ_SIZE_T WriteTo(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  // Grows the buffer only when the write passes its end, so writing after a seek backwards
  // replaces bytes in place: 4 bytes at position 20 of 100 leave the size at 100.
  if (s->data->size() < s->position + count) s->data->resize(s->position + count);
  std::memcpy(s->data->data() + s->position, buffer, count);
  s->position += count;
  return count;
}

// Returns the distance really moved. At position 90 of a 100-byte input, a skip of 20 moves 10.
// Output has no upper limit, and a gap is filled with zeros.
OPJ_OFF_T SkipIn(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  const size_t limit = s->input ? s->input->size() : s->data->size();
  const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(static_cast<OPJ_OFF_T>(s->position) + count, 0,
                                                 s->input ? static_cast<OPJ_OFF_T>(limit) : INT64_MAX);
  const OPJ_OFF_T moved = target - static_cast<OPJ_OFF_T>(s->position);
  s->position = static_cast<size_t>(target);
  if (!s->input && s->data->size() < s->position) s->data->resize(s->position);
  return moved;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (position < 0) return OPJ_FALSE;
  // The position just past the last byte is accepted, and the next read then reports the end.
  if (s->input && static_cast<size_t>(position) > s->input->size()) return OPJ_FALSE;
  s->position = static_cast<size_t>(position);
  if (!s->input && s->data->size() < s->position) s->data->resize(s->position);
  return OPJ_TRUE;
}

// The caller owns the returned stream. The state is only borrowed, hence the null free function.
opj_stream_t* MakeStream(MemoryStream* state, bool input) {
  opj_stream_t* stream = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  if (!stream) return nullptr;
  opj_stream_set_user_data(stream, state, nullptr);
  if (input) {
    // OpenJPEG cannot ask the callbacks how long the input is, so it has to be told.
    opj_stream_set_user_data_length(stream, state->input->size());
    opj_stream_set_read_function(stream, ReadFrom);
  } else {
    opj_stream_set_write_function(stream, WriteTo);
  }
  opj_stream_set_skip_function(stream, SkipIn);
  opj_stream_set_seek_function(stream, SeekTo);
  return stream;
}

void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// Messages are swallowed; callers learn of failures from return values alone.
void Silence(opj_codec_t* codec) {
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
}

}  // namespace

std::optional<Bytes> EncodeJp2(const Picture& picture, const std::vector<double>& bitsPerPixel) {
  const int n = picture.components;
  if ((n != 1 && n != 3) || picture.width < 1 || picture.height < 1 || bitsPerPixel.empty() ||
      bitsPerPixel.size() > 100 ||
      picture.samples.size() != static_cast<size_t>(picture.width) * picture.height * n) {
    return std::nullopt;
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // Five decomposition levels, fewer when the picture is too small for them.
  const int smaller = std::min(picture.width, picture.height);
  // Counts resolutions, one more than the levels. A smaller side of 20 halves to 10, 5, 2 and 1,
  // giving 5 resolutions and four levels.
  int resolutions = 1;
  while (resolutions < 6 && (smaller >> resolutions) >= 1) ++resolutions;
  parameters.numresolution = resolutions;
  parameters.prog_order = OPJ_LRCP;
  // ReduceCodeStream finds packet starts by these markers and refuses a stream without them.
  parameters.csty |= 0x02;  // start-of-packet markers
  parameters.irreversible = 1;
  // Makes the encoder allocate layers by the ratios in tcp_rates.
  parameters.cp_disto_alloc = 1;
  parameters.tcp_numlayers = static_cast<int>(bitsPerPixel.size());
  // Layer rates are compression ratios against the raw samples, the last layer's the smallest.
  const double rawBits = 8.0 * n;
  // A rate above the raw samples' cannot be reached: such layers close in on the raw size from above, each
  // ratio still above the next layer's.
  const size_t count = bitsPerPixel.size();
  std::vector<double> ratios(count);
  for (size_t k = 0; k < count; ++k) {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(bitsPerPixel[k] > 0) || (k > 0 && bitsPerPixel[k] <= bitsPerPixel[k - 1])) return std::nullopt;
    ratios[k] = std::max(1.0, rawBits / bitsPerPixel[k]);
  }
  // Runs from the last layer back, so each raised ratio lifts the one before it. Grey rates 4, 8,
  // 16 give ratios 2, 1, 1, which become 2, 1.05, 1.
  for (size_t k = count - 1; k > 0; --k) ratios[k - 1] = std::max(ratios[k - 1], ratios[k] * 1.05);
  for (size_t k = 0; k < count; ++k) parameters.tcp_rates[k] = static_cast<float>(ratios[k]);
  parameters.tcp_mct = n == 3 ? 1 : 0;

  opj_image_cmptparm_t components[3];
  std::memset(components, 0, sizeof components);
  for (int c = 0; c < n; ++c) {
    components[c].dx = components[c].dy = 1;
    components[c].w = static_cast<OPJ_UINT32>(picture.width);
    components[c].h = static_cast<OPJ_UINT32>(picture.height);
    components[c].prec = 8;
    components[c].sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(
      opj_image_create(static_cast<OPJ_UINT32>(n), components, n == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!image) return std::nullopt;
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(picture.width);
  image->y1 = static_cast<OPJ_UINT32>(picture.height);
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  for (int c = 0; c < n; ++c) {
    // Splits the interleaved samples into one plane per component, as OpenJPEG expects.
    for (size_t i = 0; i < pixels; ++i) image->comps[c].data[i] = picture.samples[i * n + c];
  }
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) return std::nullopt;
  Silence(codec.get());
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) return std::nullopt;
  Bytes out;
  // Declared before the stream, which keeps a bare pointer to it and so must be destroyed first.
  MemoryStream state{&out, nullptr};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(MakeStream(&state, false));
  if (!stream || !opj_start_compress(codec.get(), image.get(), stream.get()) ||
      !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
    return std::nullopt;
  }
  return out;
}

std::optional<Picture> DecodeCodeStream(const Bytes& codeStream) {
  // J2K means a bare code-stream; a JP2 file has to go through CodeStreamOf first.
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(OPJ_CODEC_J2K));
  if (!codec) return std::nullopt;
  Silence(codec.get());
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;
  MemoryStream state{nullptr, &codeStream};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(MakeStream(&state, true));
  opj_image_t* raw = nullptr;
  if (!stream || !opj_read_header(stream.get(), codec.get(), &raw)) {
    // The image is not yet held by a smart pointer here, so a partly read one is freed by hand.
    if (raw) opj_image_destroy(raw);
    return std::nullopt;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
    return std::nullopt;
  }
  if (image->numcomps < 1 || !image->comps[0].data) return std::nullopt;
  Picture picture;
  picture.width = static_cast<int>(image->comps[0].w);
  picture.height = static_cast<int>(image->comps[0].h);
  // Two components are shown as grey from the first alone, and anything beyond the third is
  // dropped.
  picture.components = image->numcomps >= 3 ? 3 : 1;
  if (picture.width < 1 || picture.height < 1) return std::nullopt;
  picture.samples.resize(static_cast<size_t>(picture.width) * picture.height * picture.components);
  for (int c = 0; c < picture.components; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // The precision limit keeps the shifts below within the range of int.
    if (!comp.data || comp.w < 1 || comp.h < 1 || comp.prec < 1 || comp.prec > 31) return std::nullopt;
    // Brings samples to 8 bits: 12-bit 4095 shifts right by 4 to 255, and 4-bit 15 shifts left by
    // 4 to 240.
    const int shift = static_cast<int>(comp.prec) - 8;
    // Moves signed samples up to start at zero: for 8 bits, -128 becomes 0.
    const int offset = comp.sgnd ? 1 << (comp.prec - 1) : 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Components of another size are sampled at the same relative place.
        const OPJ_UINT32 cx =
            std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(x) * comp.w / picture.width, comp.w - 1);
        // For a component 50 rows high in a picture of 100, row 99 reads row 99*50/100 = 49.
        const OPJ_UINT32 cy =
            std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(y) * comp.h / picture.height, comp.h - 1);
        int v = comp.data[cy * comp.w + cx] + offset;
        v = shift > 0 ? v >> shift : v << -shift;
        picture.samples[(static_cast<size_t>(y) * picture.width + x) * picture.components + c] =
            static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return picture;
}

}  // namespace jp2tools
