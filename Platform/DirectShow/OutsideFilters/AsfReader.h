#pragma once
// Stand-in of the ASF reader filter of the Windows Media runtime (CLSID_WMAsfReader), on FFmpeg's ASF
// demuxer: IFileSourceFilter loads a file, the output pin "Raw Video 0" delivers the packets of its first
// video stream as samples of the stream's FourCC subtype (a VIDEOINFOHEADER with the stream's size), stamped
// from the packets' presentation times, and ends the stream at the end of the file. Through
// IServiceProvider (service IID_IWMDRMReader) it hands out its reader, which answers IWMReaderAdvanced2 and
// IWMHeaderInfo3; the header information gives the file's attributes "wszStreamType" (a GUID),
// "wszStreamHeader" (16 bytes) and "wszStreamFormat" (4 bytes) for stream 1, taken from text tags of those
// names in the file ("{GUID}" and hexadecimal digits). Only local files are opened, and only as ASF; the
// demuxer's log reaches the debug output at error level only.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/DirectShow/WindowsMediaInterfaces.h"

struct AVFormatContext;

class CAsfReader : public CSource, public IFileSourceFilter, public IServiceProvider {
 public:
  CAsfReader(LPUNKNOWN outer, HRESULT* result);
  ~CAsfReader() override;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // VFW_E_INVALID_FILE_FORMAT when the file is no ASF file with a video stream.
  HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;
  HRESULT QueryService(REFGUID service, REFIID iid, void** object) override;

  struct Attribute {
    std::u16string name;
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> value;
  };

 private:
  class Stream;
  Stream* m_pStream;
  std::u16string m_fileName;
  std::vector<Attribute> m_attributes;
};

inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);
