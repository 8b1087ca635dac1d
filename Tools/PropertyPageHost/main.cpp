// PropertyPageHost {class id}: creates the object of that class and opens the property pages it names.

#include <QApplication>
#include <cstdio>

#include "Platform/Com/ComApi.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Counted after QApplication was built, because Qt removes the options it knows from argc and
  // argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: PropertyPageHost {class id}\n");
    return 2;
  }
  auto clsid = com::GuidFromString(argv[1]);
  if (!clsid) {
    std::fprintf(stderr, "PropertyPageHost: %s is not a class id\n", argv[1]);
    return 2;
  }
  CoInitialize(nullptr);
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    std::fprintf(stderr, "PropertyPageHost: cannot create %s: 0x%08X\n", argv[1], static_cast<unsigned>(hr));
    return 1;
  }
  int status = 0;
  {
    // The inner scope destroys the frame, and with it the pages and its reference to the object,
    // before the object is released and COM is shut down.
    PropertyPageFrame frame;
    hr = frame.Open(object);
    // An object that names no pages gives S_FALSE, which is not a failure code, hence the count.
    // One failed page is enough to end with status 1.
    if (FAILED(hr) || frame.PageCount() == 0) {
      std::fprintf(stderr, "PropertyPageHost: %s offers no property page: 0x%08X\n", argv[1],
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
