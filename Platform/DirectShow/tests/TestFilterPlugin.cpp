// A filter plug-in of the tests: the A-to-B converter, registered with its setup data.

#include "Platform/DirectShow/DllEntry.h"
#include "TestFilters.h"

namespace {
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Video, &dstest::kSubtypeA}};
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {{&MEDIATYPE_Video, &dstest::kSubtypeB}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kOutputTypes},
};
// The filter's merit is above MERIT_DO_NOT_USE, so intelligent connect may pick it. The 2 must
// match the length of kPins. In each pin, the second flag marks an output.
const AMOVIESETUP_FILTER kFilter = {&dstest::kTransformClass, u"Plug-in converter", MERIT_NORMAL, 2, kPins};
}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Plug-in converter", &dstest::kTransformClass, dstest::TestTransform::CreateAToB, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// The C name and default visibility let dlsym find the function by its plain name, even if the
// library hides its other symbols.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(TRUE);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
