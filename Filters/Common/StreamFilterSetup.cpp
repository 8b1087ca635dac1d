/*
 * Describes the stream filters in the structures of the DirectShow base classes and wraps
 * registration with an undo step. Each filter structure points to its pins and these to their
 * media types, so the tables must stay in static storage.
 */
#include "Filters/Common/StreamFilterSetup.h"

#include "Filters/Common/StreamFilterIds.h"

namespace {

const AMOVIESETUP_MEDIATYPE kAnyType[] = {{&GUID_NULL, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAnyVideo[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAsfInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZT2J},
                                                {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};

// The flags are rendered, output, zero, many. Rendered comes before output here, the reverse of
// tRegisteredPin, so TRUE in second place marks an output pin. The number before the type table
// must equal its length.
const AMOVIESETUP_PIN kRendererPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, u"Output", 1, kAnyType}};
const AMOVIESETUP_PIN kConversionPins[] = {
    {u"ASF Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, u"Output", 2, kAsfInputTypes},
    {u"JPEG2000 Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, u"Input", 1, kAnyType}};
const AMOVIESETUP_PIN kSourcePins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kAnyVideo}};

}  // namespace

// The number before the pin table is its length and must be kept in step by hand.
const AMOVIESETUP_FILTER sudStreamFileWriter = {&CLSID_StreamFileWriter, u"NRW Compressed Stream Render",
                                                kStreamFileWriterMerit, 1, kRendererPins};
const AMOVIESETUP_FILTER sudFormatConversion = {&CLSID_FormatConversionFilter, u"ASF JPEG2000 Handler",
                                                kFormatConversionMerit, 2, kConversionPins};
const AMOVIESETUP_FILTER sudNetStreamSender = {&CLSID_NetStreamSender, u"NRW Net Stream Render",
                                               kNetStreamSenderMerit, 1, kRendererPins};
const AMOVIESETUP_FILTER sudNetStreamSource = {&CLSID_NetStreamSource, u"NRW Net Stream Source",
                                               kNetStreamSourceMerit, 1, kSourcePins};
const AMOVIESETUP_FILTER sudStreamFileSource = {&CLSID_StreamFileSource, u"NRW Compressed Stream Source",
                                                kStreamFileSourceMerit, 1, kSourcePins};

// On failure the same function is called again to unregister; that result is ignored and the first
// error is returned.
HRESULT RegisterStreamFilterServer(HRESULT (*registerServer)(BOOL registering)) {
  const HRESULT hr = registerServer(TRUE);
  if (FAILED(hr)) registerServer(FALSE);
  return hr;
}
