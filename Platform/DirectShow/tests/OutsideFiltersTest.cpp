/*
 * Builds small JPEG 2000 samples with OpenJPEG, plays them through a filter graph from a test
 * source or an ASF file, and compares the renderer's last frame byte for byte with a picture
 * computed from the same planes. The data goes from TestPicture through Encode, and for some
 * samples WithNrwHeader, into DecodeThroughGraph, whose result must equal ExpectedYuy2. The
 * fixture registers the filters before each test, and a test that plays a file loads it before
 * handing the reader to the graph. Other tests cover undecodable samples, the unregistered decoder
 * and inputs the reader must refuse.
 */
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "Include/MediaSubtypes.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/OutsideFilters.h"
#include "Platform/DirectShow/Testing/AsfClip.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"
#include "Platform/Testing/TestEnvironment.h"
#include "TestFilters.h"

using namespace dstest;

namespace {

// Must stay even: the chroma planes hold kWidth / 2 samples per line and ExpectedYuy2 takes the
// pixels in pairs.
constexpr int kWidth = 64;
constexpr int kHeight = 32;

// A 4:2:2 picture: Y full size, Cb and Cr of half the width.
struct Picture {
  // Row by row without padding: 64 * 32 = 2048 bytes of luma and 32 * 32 = 1024 bytes for each
  // chroma plane.
  std::vector<BYTE> y, cb, cr;
};

// The luma sum passes 255 and wraps in the cast: with seed 3, row 31 and column 63 give 3 + 217 +
// 189 = 409, stored as 153. Values change along both axes and differ between planes, so swapped
// pixels, lines or chroma planes show up in the comparison. Different seeds give pictures that can
// be told apart.
Picture TestPicture(int seed) {
  Picture p;
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c) p.y.push_back(static_cast<BYTE>(seed + r * 7 + c * 3));
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth / 2; ++c) {
      p.cb.push_back(static_cast<BYTE>(seed + 100 + r + c));
      p.cr.push_back(static_cast<BYTE>(seed + 200 - r - c));
    }
  return p;
}

// The three functions below are OpenJPEG's output callbacks; the user pointer is the vector that
// collects the code-stream. Returning the full byte count tells the library that the whole block
// was written.
OPJ_SIZE_T WriteToVector(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto* out = static_cast<std::vector<BYTE>*>(user);
  auto* data = static_cast<BYTE*>(buffer);
  out->insert(out->end(), data, data + bytes);
  return bytes;
}
// A skip in an output stream leaves a gap, so the vector grows by that many zero bytes to keep
// later writes at their right offset.
OPJ_OFF_T SkipInVector(OPJ_OFF_T bytes, void* user) {
  static_cast<std::vector<BYTE>*>(user)->resize(static_cast<std::vector<BYTE>*>(user)->size() + bytes);
  return bytes;
}
// The vector is only ever appended to, so a request to move the write position is refused.
OPJ_BOOL SeekInVector(OPJ_OFF_T, void*) {
  return OPJ_FALSE;
}

// A lossless code-stream of the given planes (each with its horizontal sub-sampling).
std::vector<BYTE> Encode(const std::vector<std::pair<const std::vector<BYTE>*, int>>& planes) {
  std::vector<opj_image_cmptparm_t> parms(planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    // Zeroing also leaves the signed flag and the plane's origin at 0, so samples are coded as
    // unsigned values from 0 to 255.
    std::memset(&parms[i], 0, sizeof parms[i]);
    // dx is the horizontal step on the image grid: a chroma plane with step 2 is 64 / 2 = 32
    // samples wide, while dy = 1 keeps all 32 lines, which makes the picture 4:2:2.
    parms[i].dx = static_cast<OPJ_UINT32>(planes[i].second);
    parms[i].dy = 1;
    parms[i].w = static_cast<OPJ_UINT32>(kWidth / planes[i].second);
    parms[i].h = kHeight;
    parms[i].prec = 8;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(parms.size()), parms.data(),
                                        planes.size() >= 3 ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_GRAY);
  // The image's extent is given in grid units, not in samples of a plane, so it is the full size
  // even when only the half-width chroma planes are encoded.
  image->x1 = kWidth;
  image->y1 = kHeight;
  for (size_t i = 0; i < planes.size(); ++i)
    for (size_t s = 0; s < planes[i].first->size(); ++s) image->comps[i].data[s] = (*planes[i].first)[s];
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.numresolution = 3;
  parameters.tcp_numlayers = 1;
  // Rate 0 in the only quality layer means no size limit. With the encoder's default reversible
  // transform this makes the code-stream lossless, which the exact comparison of the decoded bytes
  // depends on.
  parameters.tcp_rates[0] = 0;
  parameters.cp_disto_alloc = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  std::vector<BYTE> out;
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  // The stream keeps only the address of the vector, so the vector must outlive it; the stream is
  // destroyed before the vector is returned.
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, WriteToVector);
  opj_stream_set_skip_function(stream, SkipInVector);
  opj_stream_set_seek_function(stream, SeekInVector);
  bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
            opj_encode(codec, stream) && opj_end_compress(codec, stream);
  EXPECT_TRUE(ok);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return out;
}

// Puts a 16-byte header before the code-stream. The frame number (bytes 4 to 7) and the payload
// length (bytes 12 to 15) are big-endian, and videoMode is byte 9. The length counts 4-byte words,
// rounded up: a payload of 5 bytes gives (5 + 3) / 4 = 2 words.
std::vector<BYTE> WithNrwHeader(const std::vector<BYTE>& codeStream, BYTE videoMode, uint32_t frame) {
  uint32_t words = static_cast<uint32_t>((codeStream.size() + 3) / 4);
  const BYTE header[16] = {
      0xFF, 0xFF,      0xFF, 0xF0, BYTE(frame >> 24), BYTE(frame >> 16), BYTE(frame >> 8), BYTE(frame),
      0x01, videoMode, 0x00, 0x02, BYTE(words >> 24), BYTE(words >> 16), BYTE(words >> 8), BYTE(words)};
  std::vector<BYTE> segment(16 + codeStream.size());
  std::memcpy(segment.data(), header, 16);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!codeStream.empty()) std::memcpy(segment.data() + 16, codeStream.data(), codeStream.size());
  // Fills the last word with zeros so that the segment is as long as its header says. A segment
  // appended after it then starts exactly where the word count leads.
  segment.resize(16 + 4 * words, 0);
  return segment;
}

// The YUY2 picture that the decoder gives: every byte in signed form (minus 128).
std::vector<BYTE> ExpectedYuy2(const Picture& p) {
  std::vector<BYTE> out;
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; c += 2) {
      // Flipping the top bit equals subtracting 128 modulo 256: 200 becomes 72 and 100 becomes
      // 228, the byte form of -28.
      out.push_back(p.y[r * kWidth + c] ^ 0x80);
      // One chroma pair serves two pixels. For row 1 and column 2 the index is 1 * 64 / 2 + 2 / 2
      // = 33, the second sample of the second chroma line.
      out.push_back(p.cb[r * kWidth / 2 + c / 2] ^ 0x80);
      out.push_back(p.y[r * kWidth + c + 1] ^ 0x80);
      out.push_back(p.cr[r * kWidth / 2 + c / 2] ^ 0x80);
    }
  return out;
}

class OutsideFilters : public ::testing::Test {
 protected:
  // Runs before each test, so the test that unregisters the filters cannot leave a later one
  // without them, whatever the order.
  void SetUp() override { ASSERT_EQ(dshow::RegisterOutsideFilters(), S_OK); }
};

// GoogleTest's ASSERT macros need a function that returns void, so a failure here is recorded with
// EXPECT and the test goes on; callers have to check the pointer before they rely on it.
template <typename T>
T* Create(REFCLSID clsid, REFIID iid) {
  T* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(&object)), S_OK);
  return object;
}

// Runs source -> decoder -> renderer (connected by the graph) to completion and returns the renderer's
// last frame.
std::vector<BYTE> DecodeThroughGraph(IBaseFilter* source, LONG* frames) {
  // The graph and the renderer are made anew for each call, so the frame count covers this run
  // alone. The caller keeps its own reference to the source and releases it afterwards.
  IGraphBuilder* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  IBaseFilter* decoder = Create<IBaseFilter>(CLSID_SoftwareJ2kDecoder, IID_IBaseFilter);
  IBaseFilter* renderer = Create<IBaseFilter>(CLSID_VideoMixingRenderer9, IID_IBaseFilter);
  std::vector<BYTE> last;
  if (decoder == nullptr || renderer == nullptr) return last;
  graph->AddFilter(source, u"Capture");
  graph->AddFilter(decoder, u"Decoder");
  graph->AddFilter(renderer, u"Null");
  IEnumPins* pins = nullptr;
  source->EnumPins(&pins);
  IPin* output = nullptr;
  pins->Next(1, &output, nullptr);
  pins->Release();
  IPin *decoderIn = nullptr, *decoderOut = nullptr;
  decoder->FindPin(u"XForm In", &decoderIn);
  decoder->FindPin(u"XForm Out", &decoderOut);
  // The source is tied to this decoder explicitly, while the decoder's output is left to the
  // graph's Render. The frames are later read from the renderer added above, so Render has to pick
  // that one.
  EXPECT_EQ(graph->Connect(output, decoderIn), S_OK);
  EXPECT_EQ(graph->Render(decoderOut), S_OK);

  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  EXPECT_EQ(control->Run(), S_OK);
  LONG code = 0;
  // Waits up to 20 seconds. Completion is expected even when no sample could be decoded, because
  // the end of the stream must still reach the renderer.
  EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  control->Stop();

  IRecentVideoFrames* recent = nullptr;
  renderer->QueryInterface(IID_IRecentVideoFrames, reinterpret_cast<void**>(&recent));
  recent->GetFrameCount(frames);
  std::vector<dshow::VideoFrame> kept;
  recent->GetRecentFrames(&kept);
  // The renderer keeps the newest frames with the latest at the back. With no frame received the
  // result stays empty, which is what the test of undecodable samples expects.
  if (!kept.empty()) {
    EXPECT_EQ(kept.back().subtype, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(kept.back().width, kWidth);
    EXPECT_EQ(kept.back().height, kHeight);
    last = kept.back().data;
  }
  recent->Release();
  events->Release();
  control->Release();
  output->Release();
  decoderIn->Release();
  decoderOut->Release();
  renderer->Release();
  decoder->Release();
  graph->Release();
  return last;
}

TEST_F(OutsideFilters, DecoderTakesEverySampleFormOfTheSystem) {
  Picture picture = TestPicture(3);
  auto whole = Encode({{&picture.y, 1}, {&picture.cb, 2}, {&picture.cr, 2}});
  auto luma = Encode({{&picture.y, 1}});
  auto chroma = Encode({{&picture.cb, 2}, {&picture.cr, 2}});
  // Chroma and luma travel as two segments of one sample with the same frame number, 9, and the
  // decoder has to join them into one picture. Their modes, 6 and 5, differ from the 8 used for a
  // code-stream with all three planes.
  auto twoSegments = WithNrwHeader(chroma, 6, 9);
  auto lumaSegment = WithNrwHeader(luma, 5, 9);
  twoSegments.insert(twoSegments.end(), lumaSegment.begin(), lumaSegment.end());

  struct Case {
    const char* name;
    std::vector<BYTE> sample;
  } cases[] = {
      {"bare code-stream", whole},
      {"headed code-stream", WithNrwHeader(whole, 8, 1)},
      {"chroma then luma", twoSegments},
  };
  for (const auto& c : cases) {
    TestSource* source = TestSource::Make(MEDIASUBTYPE_J2kCompressed, 3);
    source->payload = c.sample;
    source->width = kWidth;
    source->height = kHeight;
    LONG frames = 0;
    EXPECT_EQ(DecodeThroughGraph(source, &frames), ExpectedYuy2(picture)) << c.name;
    EXPECT_EQ(frames, 3) << c.name;
    source->Release();
  }
}

TEST_F(OutsideFilters, UndecodableSamplesAreDroppedAndTheStreamStillEnds) {
  std::vector<BYTE> garbage(200, 0x5A);
  auto truncated = WithNrwHeader(garbage, 0, 1);
  // 200 bytes of payload are announced as 50 words, but after the cut to 40 bytes only 24 of them
  // follow the header.
  truncated.resize(40);  // the header promises more words than the sample holds
  for (const auto& sample : {garbage, truncated}) {
    TestSource* source = TestSource::Make(MEDIASUBTYPE_J2kCompressed, 2);
    source->payload = sample;
    source->width = kWidth;
    source->height = kHeight;
    // Starts at -1 so that the 0 expected below can only come from the renderer's own count.
    LONG frames = -1;
    EXPECT_TRUE(DecodeThroughGraph(source, &frames).empty());
    EXPECT_EQ(frames, 0);
    source->Release();
  }
}

TEST_F(OutsideFilters, DecoderIsMissingOnceUninstalled) {
  ASSERT_EQ(dshow::UnregisterOutsideFilters(), S_OK);
  IBaseFilter* decoder = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_SoftwareJ2kDecoder, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                             reinterpret_cast<void**>(&decoder)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(OutsideFilters, AsfReaderPlaysAJpeg2000StreamThroughTheDecoder) {
  // The file holds the first picture twice and then the other one, so the final comparison
  // succeeds only if the third sample arrives and is shown last.
  Picture first = TestPicture(1), last = TestPicture(50);
  auto one = Encode({{&first.y, 1}, {&first.cb, 2}, {&first.cr, 2}});
  auto two = Encode({{&last.y, 1}, {&last.cb, 2}, {&last.cr, 2}});
  std::string path = (ztc::testing::WorkDir() / "clip.asf").string();
  dshow_testing::WriteZt2jAsf(path,
                              {WithNrwHeader(one, 8, 0), WithNrwHeader(one, 8, 1), WithNrwHeader(two, 8, 2)},
                              kWidth, kHeight, MEDIASUBTYPE_J2kCompressed);

  IBaseFilter* reader = Create<IBaseFilter>(CLSID_WMAsfReader, IID_IBaseFilter);
  ASSERT_NE(reader, nullptr);
  IFileSourceFilter* file = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
  // Widens byte by byte, which is right only for a path of plain ASCII characters.
  std::u16string name(path.begin(), path.end());
  // The demuxer's warning that it finds no codec parameters for the system's own FourCC stays out of the
  // error output.
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(file->Load(name.c_str(), nullptr), S_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  AM_MEDIA_TYPE type{};
  LPOLESTR current = nullptr;
  // The caller owns both results: the name is freed as task memory and the type's format block
  // with FreeMediaType.
  ASSERT_EQ(file->GetCurFile(&current, &type), S_OK);
  EXPECT_EQ(std::u16string(current), name);
  CoTaskMemFree(current);
  EXPECT_EQ(type.subtype, FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J')));
  // Asserted rather than expected, because the cast below is valid only for this kind of format
  // block.
  ASSERT_EQ(type.formattype, FORMAT_VideoInfo);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth, kWidth);
  FreeMediaType(type);

  // The header information, read as the format conversion filter reads it.
  IServiceProvider* services = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)), S_OK);
  IWMReaderAdvanced2* wmReader = nullptr;
  ASSERT_EQ(
      services->QueryService(IID_IWMDRMReader, IID_IWMReaderAdvanced2, reinterpret_cast<void**>(&wmReader)),
      S_OK);
  IWMHeaderInfo3* header = nullptr;
  ASSERT_EQ(wmReader->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&header)), S_OK);
  struct Expected {
    const char16_t* name;
    std::vector<BYTE> value;
  };
  std::vector<BYTE> typeBytes(16);
  // The attribute holds the GUID's 16 bytes as they lie in memory, so they are compared raw and
  // not as text.
  std::memcpy(typeBytes.data(), &MEDIASUBTYPE_J2kCompressed, 16);
  for (const Expected& attribute : {Expected{u"wszStreamType", typeBytes},
                                    Expected{u"wszStreamHeader",
                                             {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                              0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
                                    Expected{u"wszStreamFormat", {0x01, 0x00, 0x00, 0x00}}}) {
    WORD count = 0;
    // The first call passes no index array and only asks for the count. The assertion that it is 1
    // guards the second call, which offers room for a single index.
    ASSERT_EQ(header->GetAttributeIndices(1, attribute.name, nullptr, nullptr, &count), S_OK);
    ASSERT_EQ(count, 1);
    WORD index = 0;
    ASSERT_EQ(header->GetAttributeIndices(1, attribute.name, nullptr, &index, &count), S_OK);
    WCHAR attributeName[1024];
    WORD nameLength = 1024;
    WMT_ATTR_DATATYPE dataType;
    WORD language;
    // The buffer is exactly as long as the expected value, so a longer value in the file makes the
    // call fail instead of being cut off unnoticed.
    std::vector<BYTE> value(attribute.value.size());
    DWORD valueLength = static_cast<DWORD>(value.size());
    ASSERT_EQ(header->GetAttributeByIndexEx(1, index, attributeName, &nameLength, &dataType, &language,
                                            value.data(), &valueLength),
              S_OK);
    EXPECT_EQ(value, attribute.value);
  }
  // Preset to a value other than 0 to prove that the call writes the count. An unknown name is not
  // an error: it succeeds with a count of 0.
  WORD none = 5;
  EXPECT_EQ(header->GetAttributeIndices(1, u"wszMissing", nullptr, nullptr, &none), S_OK);
  EXPECT_EQ(none, 0);
  header->Release();
  wmReader->Release();
  services->Release();
  file->Release();

  LONG frames = 0;
  EXPECT_EQ(DecodeThroughGraph(reader, &frames), ExpectedYuy2(last));
  EXPECT_EQ(frames, 3);
  reader->Release();
}

}  // namespace

namespace {

// A TCP listener on a free port of the loopback: tells whether anyone connected.
class Listener {
 public:
  Listener() {
    // Non-blocking, so that accept returns at once with an error when nobody has connected.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    // The port was left at 0 in the bind, which lets the system choose a free one; getsockname
    // reads back which it was.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int Port() const { return port_; }
  // The system completes connections into the listen queue without accept being called, so one
  // made earlier, during a Load, is still found here. Each call takes one connection off the
  // queue.
  bool SomeoneConnected() {
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    ::close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Returns the result of Load unchecked, since one test expects success and another a refusal. Only
// the file interface is released; the filter stays the caller's.
HRESULT LoadAsf(IBaseFilter* reader, const std::string& name) {
  IFileSourceFilter* file = nullptr;
  EXPECT_EQ(reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
  const std::u16string wide(name.begin(), name.end());
  const HRESULT hr = file->Load(wide.c_str(), nullptr);
  file->Release();
  return hr;
}

}  // namespace

TEST_F(OutsideFilters, TheReaderAndTheDecoderTakeJpeg2000UnderTheFourCCOutsideToolsWrite) {
  Picture picture = TestPicture(9);
  auto whole = Encode({{&picture.y, 1}, {&picture.cb, 2}, {&picture.cr, 2}});
  const std::string path = (ztc::testing::WorkDir() / "outside.asf").string();
  // The samples are bare code-streams without the 16-byte header, and the file carries another
  // FourCC than in the playback test above.
  dshow_testing::WriteZt2jAsf(path, {whole, whole}, kWidth, kHeight, MEDIASUBTYPE_J2kCompressed,
                              MAKEFOURCC('m', 'j', 'p', '2'));
  IBaseFilter* reader = Create<IBaseFilter>(CLSID_WMAsfReader, IID_IBaseFilter);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(LoadAsf(reader, path), S_OK);
  LONG frames = 0;
  EXPECT_EQ(DecodeThroughGraph(reader, &frames), ExpectedYuy2(picture));
  EXPECT_EQ(frames, 2);
  reader->Release();
}

TEST_F(OutsideFilters, TheAsfReaderOpensLocalAsfFilesOnlyAndFollowsNoPlaylist) {
  Listener server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string playlist = (ztc::testing::WorkDir() / "list.asf").string();
  {
    // The inner block closes the stream, so the playlist is completely on disk before the reader
    // opens it.
    std::ofstream out(playlist);
    out << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" << url << "/segment.ts\n#EXT-X-ENDLIST\n";
  }
  // The first name is a network address that ends in .asf, the second a local file with that
  // ending whose content is an HLS playlist pointing at the listener. Both must be refused by Load
  // without any connection being made.
  for (const std::string& name : {url + "/clip.asf", playlist}) {
    IBaseFilter* reader = Create<IBaseFilter>(CLSID_WMAsfReader, IID_IBaseFilter);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(LoadAsf(reader, name), static_cast<HRESULT>(0x8004022F)) << name;  // VFW_E_INVALID_FILE_FORMAT
    EXPECT_FALSE(server.SomeoneConnected()) << name;
    reader->Release();
  }
}
