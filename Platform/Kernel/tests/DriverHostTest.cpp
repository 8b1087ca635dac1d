/*
 * Takes a test driver plug-in through load, add, start, stop, remove and unload on a simulated PCI
 * device, and checks what the driver saw. The driver notes its calls in a record inside its own
 * library, which the fixture reaches through a second handle to the same image. The host's calls
 * and the test's checks therefore meet in one piece of memory.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

#include "Platform/Kernel/DriverHost.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"
#include "Platform/Kernel/tests/TestDriverRecord.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

class DriverHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = ztc::testing::BinaryDir() / "libztc_kernel_test_driver.so";
    // A second reference to the plug-in gives the test its record; it stays loaded across the host's unload.
    module_ = dlopen(image_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    // The symbol is a function that returns the record's address. The pointer is good only while
    // module_ is held, and the record is cleared so that each test starts from zero counts.
    record_ = reinterpret_cast<TestDriverRecord* (*)()>(dlsym(module_, "TestDriverState"))();
    *record_ = TestDriverRecord{};
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the handle may be null.
    if (module_ != nullptr) dlclose(module_);
  }

  std::filesystem::path image_;
  void* module_ = nullptr;
  TestDriverRecord* record_ = nullptr;
};

TEST_F(DriverHostTest, LoadAddStartStopRemoveUnloadInOrder) {
  std::unique_ptr<ztc::kernel::LoadedDriver> driver;
  ASSERT_EQ(ztc::kernel::LoadedDriver::Load(image_, "ZTCTEST", driver), STATUS_SUCCESS);
  EXPECT_EQ(record_->pathMatches, 1);

  auto device = std::make_shared<ztc::testing::FakePciDevice>();
  {
    // The inner scope destroys the node before the driver is unloaded below.
    ztc::kernel::DeviceNode node(device);
    ASSERT_EQ(node.Add(*driver), STATUS_SUCCESS);
    // Equal pointers would mean that the driver had put no device object of its own on top of the
    // bus driver's.
    EXPECT_NE(node.FunctionalDeviceObject(), node.PhysicalDeviceObject());
    ASSERT_EQ(node.Start(), STATUS_SUCCESS);
    EXPECT_TRUE(device->Attached());
    EXPECT_EQ(record_->resourceCount, 3u);
    EXPECT_EQ(record_->types[0], CmResourceTypeMemory);
    EXPECT_EQ(record_->types[1], CmResourceTypeMemory);
    EXPECT_EQ(record_->types[2], CmResourceTypeInterrupt);
    const CM_PARTIAL_RESOURCE_DESCRIPTOR* translated =
        node.TranslatedResources()->List[0].PartialResourceList.PartialDescriptors;
    // Index 2 is the interrupt. Its raw and translated vectors must differ, or a driver that mixed
    // up the two lists would go unnoticed.
    EXPECT_NE(record_->rawVector[2], translated[2].u.Interrupt.Vector);
    // Window 1 starts zeroed and simply reads back, so this value shows that a register write of
    // the driver reached the device.
    EXPECT_EQ(device->ReadRegister(1, 0x20, 4), 0xC0FFEEu);

    DEVICE_CAPABILITIES capabilities{};
    ASSERT_EQ(node.QueryCapabilities(capabilities), STATUS_SUCCESS);
    EXPECT_EQ(capabilities.Removable, 0u);  // the driver's change
    EXPECT_EQ(capabilities.UniqueID, 1u);
    EXPECT_EQ(capabilities.EjectSupported, 1u);  // the bus driver's default, kept

    EXPECT_EQ(node.Stop(), STATUS_SUCCESS);
    EXPECT_EQ(record_->stopped, 1);
    EXPECT_EQ(node.Remove(), STATUS_SUCCESS);
    EXPECT_EQ(record_->removed, 1);
    EXPECT_FALSE(device->Attached());
  }
  // Destroying the LoadedDriver runs the unload; record_ stays readable because the fixture still
  // holds the library.
  driver.reset();
  EXPECT_EQ(record_->unloaded, 1);
}

TEST_F(DriverHostTest, FailingEntryOrMissingImageLeavesNothingLoaded) {
  // Must be set before Load, which runs the driver's entry.
  record_->failEntry = 1;
  std::unique_ptr<ztc::kernel::LoadedDriver> driver;
  EXPECT_EQ(ztc::kernel::LoadedDriver::Load(image_, "ZTCTEST", driver), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(record_->unloaded, 0);  // a failed entry gets no unload call
  const auto missing = image_.parent_path() / "missing.so";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ztc::kernel::LoadedDriver::Load(missing, "X", driver), STATUS_DLL_NOT_FOUND);
  // The part after the second path is the host loader's own wording, so this comparison depends on
  // the C library.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kernel: the driver \"" + missing.string() + "\" cannot be loaded: " + missing.string() +
                ": cannot open shared object file: No such file or directory\n");
}

}  // namespace
