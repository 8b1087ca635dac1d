// The plug-in of the outside filters that the system creates by class identifier: the software JPEG2000
// decoder and the ASF reader.

#include "Include/MediaSubtypes.h"
#include "Platform/DirectShow/DllEntry.h"
#include "Platform/DirectShow/OutsideFilters/AsfReader.h"
#include "Platform/DirectShow/OutsideFilters/SoftwareJ2kDecoder.h"
#include "Platform/DirectShow/Uuids.h"

namespace {
// These four subtypes mirror the ones CheckInputType accepts, and the count 4 in kDecoderPins has
// to follow this table.
const AMOVIESETUP_MEDIATYPE kCompressedTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_J2kCompressed},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_J2kCompressed2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ZT2J_FourCC},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MJP2_FourCC},
};
const AMOVIESETUP_MEDIATYPE kDecodedTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
const AMOVIESETUP_PIN kDecoderPins[] = {
    {u"XForm In", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 4, kCompressedTypes},
    {u"XForm Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kDecodedTypes},
};
const AMOVIESETUP_FILTER kDecoder = {&CLSID_SoftwareJ2kDecoder, u"JPEG2000 Video Decoder", MERIT_NORMAL, 2,
                                     kDecoderPins};
}  // namespace

// Each entry ties a class identifier to the function that creates it. The reader has no filter
// record, so it is registered as a creatable class but not listed among the filters a graph
// builder searches.
CFactoryTemplate g_Templates[] = {
    {u"JPEG2000 Video Decoder", &CLSID_SoftwareJ2kDecoder, CSoftwareJ2kDecoder::CreateInstance, nullptr,
     &kDecoder},
    {u"WM ASF Reader", &CLSID_WMAsfReader, CAsfReader::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// extern "C" and default visibility keep the name findable by a run-time lookup in the library.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(TRUE);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
