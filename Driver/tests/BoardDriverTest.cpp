// The driver's entry and unload through the kernel's driver load, its "Parameters" values, and the boot of
// the plug-in on the machine's boards.

#include "Driver/Device/BoardDriver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Driver/Device/DriverGuids.h"
#include "Driver/DriverDispatch.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Platform/Kernel/DriverHost.h"
#include "Platform/Machine/SystemBoot.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

// Lies directly below the service path that the loaded driver reports, so the service name passed
// to LoadEntry must stay "TRESSIL" for the driver to find these values.
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters";

// Gives BoardDriver::Enter the two-argument form of a driver entry by supplying the dispatch table
// as its third argument.
NTSTATUS TestEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  return BoardDriver::Enter(driverObject, registryPath, DriverDispatchTable());
}

TEST(BoardDriver, EntryReadsTheParametersAndInstallsTheUnloadRoutine) {
  CRegKey key;
  // The values have to be in place before LoadEntry, because the driver reads them during entry.
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kParametersKey), ERROR_SUCCESS);
  const char text[] = "3";
  // One value is stored as text and the other as a DWORD, so entry has to accept both types.
  // sizeof(text) is 2 here, which counts the terminating null that a REG_SZ value carries.
  ASSERT_EQ(RegSetValueEx(key, "PLL_SD", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDWORDValue("VideoInMode", 3), ERROR_SUCCESS);
  key.Close();

  std::unique_ptr<ztc::kernel::LoadedDriver> loaded;
  ASSERT_EQ(ztc::kernel::LoadedDriver::LoadEntry(&TestEntry, "TRESSIL", loaded), STATUS_SUCCESS);
  BoardDriver* driver = BoardDriver::Instance();
  ASSERT_NE(driver, nullptr);
  // The text "3" comes back as 0x00080003: the 3 fills the low half, while the 8 in the high half
  // is not in the stored text.
  EXPECT_EQ(driver->Parameters().Get(kPllSd), 0x00080003u);
  EXPECT_EQ(driver->Parameters().Get(kVideoInMode), 3u);
  EXPECT_EQ(driver->ServicePath(), u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\TRESSIL");
  EXPECT_EQ(loaded->Object()->DriverUnload, &BoardDriver::UnloadDriver);
  EXPECT_TRUE(driver->Descriptors().Built());

  // Saving writes all seven values back as REG_DWORD.
  driver->Parameters().Set(kVideoOutMode, 2);
  driver->SaveParameters();
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kParametersKey, KEY_READ), ERROR_SUCCESS);
  DWORD value = 0;
  // QueryDWORDValue succeeds only on a REG_DWORD, so this also shows that saving replaced the text
  // value's type. What is saved is the full 0x00080003, not the 3 that was read.
  EXPECT_EQ(key.QueryDWORDValue("PLL_SD", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x00080003u);
  EXPECT_EQ(key.QueryDWORDValue("VideoOutMode", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  key.Close();

  // With the key gone, saving writes nothing and creates no key.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, kParametersKey), ERROR_SUCCESS);
  driver->SaveParameters();
  EXPECT_NE(key.Open(HKEY_LOCAL_MACHINE, kParametersKey, KEY_READ), ERROR_SUCCESS);

  // Destroying the loaded driver unloads it and clears the instance, so the driver pointer must
  // not be used past this point.
  loaded.reset();
  EXPECT_EQ(BoardDriver::Instance(), nullptr);
}

// Relies on the key being absent when the entry runs; the test above deletes the one it creates.
TEST(BoardDriver, WithoutParametersKeyTheDefaultsApply) {
  std::unique_ptr<ztc::kernel::LoadedDriver> loaded;
  ASSERT_EQ(ztc::kernel::LoadedDriver::LoadEntry(&TestEntry, "TRESSIL", loaded), STATUS_SUCCESS);
  ASSERT_NE(BoardDriver::Instance(), nullptr);
  // The cast from index to parameter needs the enumerators to run without gaps from 0 to
  // kDriverParameterCount - 1.
  for (size_t i = 0; i < kDriverParameterCount; ++i) {
    const auto which = static_cast<eDriverParameter>(i);
    EXPECT_EQ(BoardDriver::Instance()->Parameters().Get(which), DriverParameters::Default(which));
  }
}

TEST(BoardDriver, ThePlugInPublishesThreeFiltersPerBoard) {
  // Two boards with three filters each give the six filters expected below.
  testing::WriteMachineDescription("board two-chip-sd\nboard hd-module\n");
  ztc::machine::UseSystemBoot();
  const std::vector<ztc::ks::FilterInfo> filters = ztc::ks::EnumerateFilters();
  ASSERT_EQ(ztc::ks::BootStatus(), STATUS_SUCCESS);
  ASSERT_EQ(filters.size(), 6u);
  const GUID references[] = {kCaptureFilterReference, kRenderFilterReference, kCodecFilterReference};
  const GUID categories[] = {KSCATEGORY_CAPTURE, KSCATEGORY_RENDER, KSCATEGORY_ENCODER};
  for (size_t i = 0; i < filters.size(); ++i) {
    // Filters come grouped by board, in the order capture, render, codec. Index 4, for example, is
    // device 4 / 3 = 1 with entry 4 % 3 = 1, the second board's render filter.
    EXPECT_EQ(filters[i].device, i / 3);
    EXPECT_EQ(filters[i].referenceGuid, references[i % 3]);
    // Asserted rather than expected, since the next lines index both categories.
    ASSERT_EQ(filters[i].categories.size(), 2u);
    EXPECT_EQ(filters[i].categories[0], KSCATEGORY_VIDEO);
    EXPECT_EQ(filters[i].categories[1], categories[i % 3]);
  }
  ztc::ks::ShutdownDevices();
}

}  // namespace
}  // namespace tressil
