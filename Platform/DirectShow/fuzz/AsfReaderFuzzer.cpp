// Arbitrary bytes as an ASF file through the ASF reader: libavformat's demuxer, the scan of every packet,
// the stream's media type and the header attributes that the conversion filter reads.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/MediaType.h"
#include "Platform/DirectShow/OutsideFilters/AsfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_asf_reader_" + std::to_string(::getpid()) + ".asf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  HRESULT hr = S_OK;
  auto* reader = new CAsfReader(nullptr, &hr);
  reader->NonDelegatingAddRef();
  const std::u16string name(path.begin(), path.end());
  if (SUCCEEDED(reader->Load(name.c_str(), nullptr))) {
    LPOLESTR current = nullptr;
    AM_MEDIA_TYPE type{};
    if (SUCCEEDED(reader->GetCurFile(&current, &type))) {
      CoTaskMemFree(current);
      FreeMediaType(type);
    }
    IWMHeaderInfo3* header = nullptr;
    if (SUCCEEDED(
            reader->QueryService(IID_IWMDRMReader, IID_IWMHeaderInfo3, reinterpret_cast<void**>(&header)))) {
      WORD count = 0;
      header->GetAttributeIndices(1, u"wszStreamType", nullptr, nullptr, &count);
      header->Release();
    }
  }
  reader->NonDelegatingRelease();
  std::remove(path.c_str());
  return 0;
}
