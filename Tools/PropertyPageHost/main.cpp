// PropertyPageHost {class id} | capture|codec|render [board index]: opens the property pages of the object
// of that class, or of that filter of a board.

#include <QApplication>
#include <cstdio>

#include "Platform/Com/ComApi.h"
#include "Tools/PropertyPageHost/HostObject.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CoInitialize(nullptr);
  IUnknown* object = nullptr;
  std::string error;
  HRESULT hr = CreateHostObject(arguments, &object, &error);
  if (FAILED(hr)) {
    std::fprintf(stderr, "PropertyPageHost: %s\n", error.c_str());
    CoUninitialize();
    return hr == E_INVALIDARG ? 2 : 1;
  }
  int status = 0;
  {
    PropertyPageFrame frame;
    hr = frame.Open(object);
    if (FAILED(hr) || frame.PageCount() == 0) {
      std::fprintf(stderr, "PropertyPageHost: the object offers no property page: 0x%08X\n",
                   static_cast<unsigned>(hr));
      status = 1;
    } else {
      frame.exec();
    }
  }
  object->Release();
  CoUninitialize();
  return status;
}
