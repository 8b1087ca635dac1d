/*
 * Holds the registration tables of the stream filters and the helpers they share for registering,
 * showing messages and writing debug text. Messages go to a handler found in the process at run
 * time, or else to standard error with a preset answer.
 */
#include "Filters/Ostrelle/Interim/StreamFilterDefs.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

// GUID_NULL stands for any major type or subtype.
const AMOVIESETUP_MEDIATYPE kAnyType[] = {{&GUID_NULL, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAnyVideo[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAsfInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZT2J},
                                                {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
// The number before each type array must equal that array's length, as registration reads that
// many entries.
const AMOVIESETUP_PIN kRendererPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, u"Output", 1, kAnyType}};
const AMOVIESETUP_PIN kConversionPins[] = {
    {u"ASF Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, u"Output", 2, kAsfInputTypes},
    {u"JPEG2000 Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, u"Input", 1, kAnyType}};
const AMOVIESETUP_PIN kSourcePins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kAnyVideo}};

std::string Narrow(std::u16string_view text) {
  std::string out;
  // Each UTF-16 unit outside ASCII becomes one question mark, so a surrogate pair gives two.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

int DefaultAnswerOf(UINT type) {
  // The mask removes icon and other flags: MB_YESNO | MB_ICONERROR is reduced to MB_YESNO and
  // answers IDYES.
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

}  // namespace

const AMOVIESETUP_FILTER sudFormatConversion = {&CLSID_FormatConversionFilter, u"ASF JPEG2000 Handler",
                                                kFormatConversionMerit, 2, kConversionPins};
const AMOVIESETUP_FILTER sudNetStreamSender = {&CLSID_NetStreamSender, u"NRW Net Stream Render",
                                               kNetStreamSenderMerit, 1, kRendererPins};
const AMOVIESETUP_FILTER sudNetStreamSource = {&CLSID_NetStreamSource, u"NRW Net Stream Source",
                                               kNetStreamSourceMerit, 1, kSourcePins};

HRESULT RegisterStreamFilterServer(HRESULT (*registerServer)(BOOL registering)) {
  const HRESULT hr = registerServer(TRUE);
  // Removes whatever a partly failed registration left behind; the caller still gets the first
  // error.
  if (FAILED(hr)) registerServer(FALSE);
  return hr;
}

int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) {
  using Entry = int (*)(const char16_t*, const char16_t*, UINT);
  // Looked up on every call, so a handler loaded later is still found.
  auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "ZtcFilterMessageBoxW"));
  if (entry) {
    // A string view need not end in a terminator, which the handler's pointer arguments rely on.
    const std::u16string textCopy(text), captionCopy(caption);
    return entry(textCopy.c_str(), captionCopy.c_str(), type);
  }
  std::fprintf(stderr, "[%s] %s\n", Narrow(caption).c_str(), Narrow(text).c_str());
  return DefaultAnswerOf(type);
}

void OutputDebugText(std::u16string_view text) {
  std::fprintf(stderr, "%s\n", Narrow(text).c_str());
}
