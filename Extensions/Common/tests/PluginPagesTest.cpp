#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTabWidget>
#include <string>

#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Common/tests/FakeBoardSettings.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

namespace {

struct PluginCase {
  const char* plugin;
  GUID propertySet;
  CLSID page;
  const char* pageName;
  const char* title;
  int treeId;
};

class PluginPages : public ::testing::TestWithParam<PluginCase> {};

HRESULT CallEntry(void* handle, const char* entry) {
  auto* function = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  return function != nullptr ? function() : E_FAIL;
}

std::string DefaultValue(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  char text[256] = {};
  DWORD size = sizeof text;
  DWORD type = 0;
  LSTATUS status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(text) : "(no value)";
}

TEST_P(PluginPages, ThePluginRegistersItsPageAndTheFrameShowsItsTree) {
  const PluginCase& c = GetParam();
  ztc::ui::testing::UiApplication();
  void* handle = dlopen((ztc::testing::BinaryDir() / c.plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  ASSERT_EQ(CallEntry(handle, "DllRegisterServer"), S_OK);
  const std::string pageKey = "System\\CurrentControlSet\\Control\\MediaSets\\" +
                              com::GuidToString(c.propertySet) + "\\PropertyPages\\" +
                              com::GuidToString(c.page);
  EXPECT_EQ(DefaultValue(pageKey), c.pageName);
  {
    ztc::ui::MessageBoxScript boxes;
    FakeBoardSettings board(c.page);
    board.chips[0].chipActive = 1;
    PropertyPageFrame frame;
    ASSERT_EQ(frame.Open(board.Unknown()), S_OK);
    ASSERT_EQ(frame.PageCount(), 1);
    EXPECT_EQ(frame.Tabs()->tabText(0).toStdString(), c.title);
    // The tree carries its id and holds its view (id 30000); the render page's frame control shares the id.
    bool found = false;
    for (QWidget* widget : frame.Tabs()->widget(0)->findChildren<QWidget*>())
      found = found || (GetDlgCtrlID(widget) == c.treeId && GetDlgItem(widget, 30000) != nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(boxes.Calls().empty());
  }
  EXPECT_EQ(CallEntry(handle, "DllUnregisterServer"), S_OK);
  EXPECT_EQ(DefaultValue(pageKey), "(no key)");
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, PluginPages,
    ::testing::Values(PluginCase{"Cabrix.so", KSPROPSETID_CodecBoard, CLSID_CodecBoardSettingsPage,
                                 kCodecPageName, "TRESSIL Codec Parameters", 207},
                      PluginCase{"Pellor.so", KSPROPSETID_RenderBoard, CLSID_RenderBoardSettingsPage,
                                 kRenderPageName, "TRESSIL Decoder Parameters", 206},
                      PluginCase{"Quorrel.so", KSPROPSETID_CaptureBoard, CLSID_CaptureBoardSettingsPage,
                                 kCapturePageName, "TRESSIL Encoder Parameters", 207}),
    [](const auto& info) {
      return std::string(info.param.plugin).substr(0, std::string(info.param.plugin).find('.'));
    });

}  // namespace
