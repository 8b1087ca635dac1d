/*
 * Converts between 8-bit picture planes and JPEG2000 streams by driving OpenJPEG through in-memory
 * streams. Encoding copies the planes into an OpenJPEG image, translates the settings into its
 * parameters, collects the output in the caller's vector through the write callbacks, and finally
 * finds the code-stream and clears its first tile-part length. Decoding finds the code-stream
 * first, feeds it through the read callbacks and scales each component back to 8 bits. No state
 * outlives a call, and the OpenJPEG objects sit in unique_ptrs so that every early return after
 * their creation releases them.
 */
#include "Platform/Board/Chip/J2kCodec.h"

#include <openjpeg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace board {

namespace {

struct WriteBuffer {
  std::vector<std::uint8_t>* bytes;
  std::size_t position = 0;
};

// Writes at the current position, which may lie before the end after a seek: existing bytes are
// then overwritten and the vector grows only for the excess. With 100 bytes held, 20 bytes written
// at position 90 give 110.
OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T length, void* user) {
  auto* w = static_cast<WriteBuffer*>(user);
  if (w->bytes->size() < w->position + length) w->bytes->resize(w->position + length);
  std::memcpy(w->bytes->data() + w->position, buffer, length);
  w->position += length;
  return length;
}

// Moving past the end extends the vector with zero bytes, so its size never falls behind the
// position; a move to before the start is refused with -1.
OPJ_OFF_T WriteSkipFn(OPJ_OFF_T length, void* user) {
  auto* w = static_cast<WriteBuffer*>(user);
  const auto target = static_cast<OPJ_OFF_T>(w->position) + length;
  if (target < 0) return -1;
  w->position = static_cast<std::size_t>(target);
  if (w->bytes->size() < w->position) w->bytes->resize(w->position);
  return length;
}

OPJ_BOOL WriteSeekFn(OPJ_OFF_T position, void* user) {
  auto* w = static_cast<WriteBuffer*>(user);
  if (position < 0) return OPJ_FALSE;
  w->position = static_cast<std::size_t>(position);
  if (w->bytes->size() < w->position) w->bytes->resize(w->position);
  return OPJ_TRUE;
}

struct ReadBuffer {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T length, void* user) {
  auto* r = static_cast<ReadBuffer*>(user);
  // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream. Near the end a shorter read is
  // returned instead: with 2 bytes left, a request for 4 yields 2.
  if (r->position >= r->size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(length, r->size - r->position);
  std::memcpy(buffer, r->data + r->position, n);
  r->position += n;
  return n;
}

OPJ_OFF_T ReadSkipFn(OPJ_OFF_T length, void* user) {
  auto* r = static_cast<ReadBuffer*>(user);
  const auto target = static_cast<OPJ_OFF_T>(r->position) + length;
  if (target < 0) return -1;
  // A skip past the end stops at the end but still reports the full length; the next read then
  // signals the end of the stream.
  r->position = std::min<std::size_t>(static_cast<std::size_t>(target), r->size);
  return length;
}

OPJ_BOOL ReadSeekFn(OPJ_OFF_T position, void* user) {
  auto* r = static_cast<ReadBuffer*>(user);
  if (position < 0 || static_cast<std::size_t>(position) > r->size) return OPJ_FALSE;
  r->position = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

// Handler for all three OpenJPEG message levels; failures reach the callers through return values
// instead.
void Quiet(const char*, void*) {}

// Adds the time between Resume and Pause (or the end of the scope) to a total.
class Stopwatch {
 public:
  // With a null total, Resume never starts the clock and Pause has nothing to add, so callers need
  // no checks of their own. Times are added to *total, which the caller must have initialised.
  explicit Stopwatch(double* total) : total_(total) {}
  ~Stopwatch() { Pause(); }
  void Resume() {
    if (total_ != nullptr && !running_) {
      running_ = true;
      start_ = std::chrono::steady_clock::now();
    }
  }
  void Pause() {
    if (running_) {
      running_ = false;
      *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
  }

 private:
  double* total_;
  bool running_ = false;
  std::chrono::steady_clock::time_point start_;
};

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The bytes are widened to unsigned before shifting; as promoted signed ints, a first byte of 0x80
// or more would be shifted into the sign bit.
std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Fills the rate allocation of the parameters from the firmware's rate mode; rawBytes is the uncompressed
// size of the picture at its precision.
void SetRates(const EncoderSettings& s, double rawBytes, opj_cparameters_t& p) {
  p.tcp_numlayers = 1;
  p.cp_disto_alloc = 1;
  p.tcp_rates[0] = 0;  // no truncation
  // A little is kept back from each budget: OpenJPEG's allocation may overshoot by a few header bytes.
  auto ratioFor = [rawBytes](double bytes) {
    // For example, a budget of 1032 bytes becomes 1000, which for 100000 raw bytes is a ratio of
    // 100. A budget that is empty or not below the raw size gives 0, which OpenJPEG reads as no
    // truncation.
    bytes -= bytes > 256 ? 32 : 0;
    return bytes > 0 && bytes < rawBytes ? rawBytes / bytes : 0.0;
  };
  switch (s.rateMode) {
    case RATEMODE_TARGET_SIZE:
      p.tcp_rates[0] = static_cast<float>(ratioFor(s.rateTarget));
      break;
    case RATEMODE_TARGET_QUALITY:
      p.cp_disto_alloc = 0;
      p.cp_fixed_quality = 1;
      p.tcp_distoratio[0] = static_cast<float>(s.rateTarget / 64.0);
      break;
    case RATEMODE_ML_SIZE: {
      // Cumulative layer sizes in bytes; layers that do not grow are left out.
      int n = 0;
      double last = 0;
      // In the two layer modes rateTarget is the number of layers, not a size or quality, and is
      // limited to the values the settings hold.
      const std::size_t count = std::min<std::size_t>(s.rateTarget, s.layerValues.size());
      for (std::size_t i = 0; i < count && n < 16; ++i) {
        const double ratio = ratioFor(s.layerValues[i]);
        if (ratio == 0) {
          p.tcp_rates[n++] = 0;  // the rest is lossless: a last layer
          break;
        }
        // Growing sizes mean falling ratios. With 100000 raw bytes, sizes 1032, 532 and 2032 give
        // ratios 100, 200 and 50; the second is dropped and two layers remain.
        if (n > 0 && ratio >= last) continue;
        p.tcp_rates[n++] = static_cast<float>(ratio);
        last = ratio;
      }
      // With no usable layer, one layer remains with the untruncated rate set at the top.
      p.tcp_numlayers = std::max(n, 1);
      break;
    }
    case RATEMODE_ML_QUALITY: {
      // Layer qualities in 1/64 dB, rising.
      p.cp_disto_alloc = 0;
      p.cp_fixed_quality = 1;
      int n = 0;
      float last = 0;
      const std::size_t count = std::min<std::size_t>(s.rateTarget, s.layerValues.size());
      for (std::size_t i = 0; i < count && n < 16; ++i) {
        const float dB = static_cast<float>(s.layerValues[i] / 64.0);
        // Values 1920, 1920, 2560 become 30, 30 and 40 dB, and the repeated 30 is dropped. Since
        // last starts at 0, a zero quality is dropped too.
        if (dB <= last) continue;
        p.tcp_distoratio[n++] = dB;
        last = dB;
      }
      // Without a usable quality, allocation switches back from fixed quality to rate, with a
      // single untruncated layer.
      if (n == 0) {
        p.cp_fixed_quality = 0;
        p.cp_disto_alloc = 1;
        p.tcp_rates[0] = 0;
        n = 1;
      }
      p.tcp_numlayers = n;
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Each box starts with a 4-byte length, which includes its header, and a 4-byte type. With boxes
// of 12, 20 and 45 bytes in front, the jp2c header is at 77 and the result is 85.
long FindCodeStream(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 0xFF && data[1] == 0x4F) return 0;
  // JP2: walk the top-level boxes to the contiguous code-stream box.
  std::size_t pos = 0;
  while (pos + 8 <= size) {
    std::uint64_t length = Be32(data + pos);
    const std::uint32_t type = Be32(data + pos + 4);
    std::size_t header = 8;
    // Length 1 means that the real length follows the type as a 64-bit value, making the header 16
    // bytes.
    if (length == 1) {
      if (pos + 16 > size) return -1;
      length = static_cast<std::uint64_t>(Be32(data + pos + 8)) << 32 | Be32(data + pos + 12);
      header = 16;
    }
    if (type == 0x6A703263) return static_cast<long>(pos + header);  // "jp2c"
    // Length 0 means that the box runs to the end of the file, so nothing can follow it. The type
    // is tested first because a final jp2c box may have this length. A length below the header
    // size would not advance the walk properly.
    if (length == 0 || length < header) return -1;
    pos += static_cast<std::size_t>(length);
  }
  return -1;
}

bool ZeroFirstTilePartLength(std::uint8_t* data, std::size_t size, std::size_t start) {
  if (start + 4 > size || data[start] != 0xFF || data[start + 1] != 0x4F) return false;
  std::size_t pos = start + 2;
  while (pos + 4 <= size) {
    if (data[pos] != 0xFF) return false;
    const std::uint8_t marker = data[pos + 1];
    const std::size_t length = static_cast<std::size_t>(data[pos + 2] << 8 | data[pos + 3]);
    // From the marker on, Lsot is at offset 2, Isot at 4 and Psot at 6 to 9, hence the need for 10
    // bytes.
    if (marker == 0x90) {  // SOT: Lsot, Isot, Psot
      if (pos + 10 > size) return false;
      std::memset(data + pos + 6, 0, 4);
      return true;
    }
    // A segment's length counts its own two bytes but not the two of the marker.
    pos += 2 + length;
  }
  return false;
}

bool EncodePicture(const VideoPicture& picture, ComponentSet set, const EncoderSettings& s, int threads,
                   std::vector<std::uint8_t>& out, double* openJpegSeconds) {
  out.clear();
  Stopwatch watch(openJpegSeconds);
  const int width = picture.width;
  const int height = picture.height;
  // Chroma planes are width / 2 wide, so a width of 1 would leave them empty.
  if (width < 2 || height < 1) return false;
  const int precision = s.precision == 8 || s.precision == 12 ? s.precision : 10;
  // Samples are scaled by shifting: at 10 bits, 255 becomes 1020.
  const int shift = precision - 8;

  struct Plane {
    const std::uint8_t* samples;
    int w;
    int dx;
  };
  std::vector<Plane> planes;
  if (set != ComponentSet::Chroma) planes.push_back({picture.y.data(), width, 1});
  if (set != ComponentSet::Luma) {
    planes.push_back({picture.cb.data(), width / 2, 2});
    planes.push_back({picture.cr.data(), width / 2, 2});
  }

  std::vector<opj_image_cmptparm_t> parms(planes.size());
  for (std::size_t c = 0; c < planes.size(); ++c) {
    std::memset(&parms[c], 0, sizeof(parms[c]));
    parms[c].dx = static_cast<OPJ_UINT32>(planes[c].dx);
    parms[c].dy = 1;
    parms[c].w = static_cast<OPJ_UINT32>(planes[c].w);
    parms[c].h = static_cast<OPJ_UINT32>(height);
    parms[c].prec = static_cast<OPJ_UINT32>(precision);
    parms[c].sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(
      opj_image_create(static_cast<OPJ_UINT32>(parms.size()), parms.data(),
                       set == ComponentSet::Luma ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SYCC));
  if (!image) return false;
  image->x0 = 0;
  image->y0 = 0;
  // The grid is measured in full-picture columns, not in those of the first plane: a chroma-only
  // picture 720 wide has 360-column planes but a grid of 720.
  image->x1 = static_cast<OPJ_UINT32>(planes.size() == 1 ? planes[0].w : width - width % 2);
  image->y1 = static_cast<OPJ_UINT32>(height);
  int minDimension = height;
  for (std::size_t c = 0; c < planes.size(); ++c) {
    OPJ_INT32* dst = image->comps[c].data;
    const std::size_t n = static_cast<std::size_t>(planes[c].w) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<OPJ_INT32>(planes[c].samples[i]) << shift;
    minDimension = std::min(minDimension, planes[c].w);
  }
  // OpenJPEG turns a compression ratio into a byte budget as if every component had the first one's size.
  const double rawBytes = static_cast<double>(planes.size()) * precision * (image->x1 - image->x0) *
                          (image->y1 - image->y0) / (8.0 * planes[0].dx);

  watch.Resume();
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  // No more levels than the smallest component can take (OpenJPEG refuses them).
  int levels = std::clamp(s.transformLevels, 0, 16);
  while (levels > 0 && (1 << levels) > minDimension) --levels;
  // There is one resolution more than there are decomposition levels. If the smallest dimension is
  // 240, a request for 10 levels drops to 7, since 2^8 exceeds 240, and gives 8 resolutions.
  p.numresolution = levels + 1;
  p.cblockw_init = s.codeBlockWidth;
  p.cblockh_init = s.codeBlockHeight;
  p.prog_order = static_cast<OPJ_PROG_ORDER>(
      s.progressionOrder >= 0 && s.progressionOrder <= 4 ? s.progressionOrder : 0);
  // 9/7 is the irreversible kernel; OpenJPEG has 5/3 only in its reversible form.
  p.irreversible = s.waveletKernel == 0 ? 1 : 0;
  // The multi-component transform stays off: the samples are already luma and chroma, and it needs
  // components of equal size.
  p.tcp_mct = 0;
  p.csty = 0;
  if (s.sop) p.csty |= 0x02;
  if (s.eph) p.csty |= 0x04;
  // Has to follow the call that loads the defaults, which would overwrite the rates. A 720x240
  // picture with three 10-bit components has rawBytes 3 * 10 * 720 * 240 / 8 = 648000, so a target
  // of 64832 bytes gives the ratio 648000 / 64800 = 10.
  SetRates(s, rawBytes, p);

  const bool jp2 = s.streamFormat == STREAMFORMAT_JP2;
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return false;
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  if (!opj_setup_encoder(codec.get(), &p, image.get())) return false;
  // OpenJPEG accepts extra options only between the encoder setup and the start of compression.
  if (s.plt) {
    const char* options[] = {"PLT=YES", nullptr};
    opj_encoder_set_extra_options(codec.get(), options);
  }
  if (threads > 1) opj_codec_set_threads(codec.get(), threads);

  // Declared before the stream that points to it, so it is still alive when the stream is
  // destroyed.
  WriteBuffer buffer{&out, 0};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(1 << 20, OPJ_FALSE));
  if (!stream) return false;
  opj_stream_set_user_data(stream.get(), &buffer, nullptr);
  opj_stream_set_write_function(stream.get(), WriteFn);
  opj_stream_set_skip_function(stream.get(), WriteSkipFn);
  opj_stream_set_seek_function(stream.get(), WriteSeekFn);
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get())) {
    // As out was also cleared on entry, a false result always leaves it empty.
    out.clear();
    return false;
  }
  stream.reset();
  codec.reset();
  watch.Pause();
  const long start = FindCodeStream(out.data(), out.size());
  if (start < 0 || !ZeroFirstTilePartLength(out.data(), out.size(), static_cast<std::size_t>(start))) {
    out.clear();
    return false;
  }
  return true;
}

bool DecodeCodeStream(const std::uint8_t* data, std::size_t size, int threads, DecodedImage& out,
                      double* openJpegSeconds) {
  out = DecodedImage{};
  Stopwatch watch(openJpegSeconds);
  const long start = FindCodeStream(data, size);
  if (start < 0) return false;
  // Offsets seen by OpenJPEG count from the start of the code-stream, so the bare J2K decoder
  // serves for JP2 input too.
  ReadBuffer buffer{data + start, size - static_cast<std::size_t>(start), 0};
  watch.Resume();
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(OPJ_CODEC_J2K));
  if (!codec) return false;
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  if (!opj_setup_decoder(codec.get(), &p)) return false;
  if (threads > 1) opj_codec_set_threads(codec.get(), threads);
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(1 << 20, OPJ_TRUE));
  if (!stream) return false;
  opj_stream_set_user_data(stream.get(), &buffer, nullptr);
  // OpenJPEG derives the bytes left from this length, which it needs for a tile-part whose length
  // field is 0.
  opj_stream_set_user_data_length(stream.get(), buffer.size);
  opj_stream_set_read_function(stream.get(), ReadFn);
  opj_stream_set_skip_function(stream.get(), ReadSkipFn);
  opj_stream_set_seek_function(stream.get(), ReadSeekFn);
  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) return false;
  std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
  // No picture larger than the chip's frame store.
  if (image->x1 - image->x0 > 8192 || image->y1 - image->y0 > 8192 || image->numcomps > 4) return false;
  // The size limits above are tested on the header alone, so an oversized picture is turned down
  // before its samples are decoded.
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return false;
  watch.Pause();
  if (image->numcomps < 1 || image->numcomps > 4) return false;
  out.width = static_cast<int>(image->x1 - image->x0);
  out.height = static_cast<int>(image->y1 - image->y0);
  out.components = static_cast<int>(image->numcomps);
  for (int c = 0; c < out.components; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // At this point out already holds the sizes and perhaps some planes, so callers must go by the
    // return value.
    if (comp.data == nullptr) return false;
    out.componentWidth[c] = static_cast<int>(comp.w);
    out.componentHeight[c] = static_cast<int>(comp.h);
    const std::size_t n = static_cast<std::size_t>(comp.w) * comp.h;
    out.planes[c].resize(n);
    // Brings each component from its own precision to 8 bits: 10-bit 1020 is shifted right by 2 to
    // 255, 4-bit 15 left by 4 to 240. Signed samples are first raised by half their range, so an
    // 8-bit -128 becomes 0.
    const int shift = static_cast<int>(comp.prec) - 8;
    const int offset = comp.sgnd ? 1 << (comp.prec - 1) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      int v = comp.data[i] + offset;
      v = shift >= 0 ? v >> shift : v << -shift;
      out.planes[c][i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
  return true;
}

}  // namespace board
