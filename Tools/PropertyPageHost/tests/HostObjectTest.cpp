// What the host's command line names; board filters found on the simulated board are in the pages' board
// tests (Extensions/Common/tests/BoardPagesThroughProxyTest.cpp).
#include "Tools/PropertyPageHost/HostObject.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

// One command line with the result and the exact error text expected for it.
struct ArgumentCase {
  std::vector<std::string> arguments;
  HRESULT result;
  const char* error;
};

TEST(HostObject, ArgumentsThatNameNoObjectOrNoBoardFilter) {
  std::ofstream(ztc::testing::SystemRoot() / "machine.txt") << "";  // a machine without boards
  // Needed because the well-formed class id below passes the parser and reaches CoCreateInstance,
  // which then finds no such class.
  CoInitialize(nullptr);
  const char* usage = "usage: PropertyPageHost {class id} | capture|codec|render [board index]";
  const ArgumentCase cases[] = {
      {{}, E_INVALIDARG, usage},
      {{"scope"}, E_INVALIDARG, usage},
      {{"capture", "0", "1"}, E_INVALIDARG, usage},
      {{"capture", "first"}, E_INVALIDARG, "first is not a board index"},
      {{"render", "-1"}, E_INVALIDARG, "-1 is not a board index"},
      {{"{not a class}"}, E_INVALIDARG, "{not a class} is not a class id"},
      {{"{6A1F0000-0000-0000-0000-00000000AA09}"},
       REGDB_E_CLASSNOTREG,
       "cannot create {6A1F0000-0000-0000-0000-00000000AA09}: 0x80040154"},
      {{"capture"}, E_FAIL, "no capture filter of board 0"},
      {{"codec", "1"}, E_FAIL, "no codec filter of board 1"},
  };
  for (const ArgumentCase& c : cases) {
    // Starts as a non-null dummy, so the check for nullptr proves that CreateHostObject clears the
    // pointer on every failing path.
    IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
    std::string error;
    EXPECT_EQ(CreateHostObject(c.arguments, &object, &error), c.result) << c.error;
    EXPECT_EQ(object, nullptr) << c.error;
    // Compared in full, so a change to the wording of a message has to be made here too.
    EXPECT_EQ(error, c.error);
  }
  CoUninitialize();
}

// Depends on GuidToString writing the braces, since a leading brace is what selects the class id
// route.
TEST(HostObject, AClassIdCreatesItsObject) {
  CoInitialize(nullptr);
  IUnknown* object = nullptr;
  std::string error;
  ASSERT_EQ(CreateHostObject({com::GuidToString(CLSID_FilterGraph)}, &object, &error), S_OK) << error;
  ASSERT_NE(object, nullptr);
  // Gives back the one reference that CreateHostObject hands to its caller, before COM is closed.
  object->Release();
  CoUninitialize();
}

}  // namespace
