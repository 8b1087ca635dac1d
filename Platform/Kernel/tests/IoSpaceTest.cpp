/*
 * Checks register access through a mapping: the node publishes a fake PCI device's windows as
 * resource descriptors, MmMapIoSpace turns a window's address into a pointer, and the register
 * accessors must carry that pointer's offset and width to the device. Values are written one way
 * and read back another, and the mappings are counted out again. A death test covers a pointer
 * that belongs to no mapping.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Kernel/DriverHost.h"
#include "Platform/Kernel/IoWindows.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"

namespace {

TEST(IoSpace, MappedWindowReachesTheDeviceRegistersByWindowOffsetAndWidth) {
  auto device = std::make_shared<ztc::testing::FakePciDevice>();
  ztc::kernel::DeviceNode node(device);
  const auto& list = node.RawResources()->List[0].PartialResourceList;
  ASSERT_EQ(list.PartialDescriptors[1].Type, CmResourceTypeMemory);
  EXPECT_EQ(list.PartialDescriptors[1].u.Memory.Length, 0x800u);
  auto* window1 =
      static_cast<PUCHAR>(MmMapIoSpace(list.PartialDescriptors[1].u.Memory.Start, 0x800, MmNonCached));
  ASSERT_NE(window1, nullptr);

  WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(window1 + 0x600), 0x12345678);
  EXPECT_EQ(device->ReadRegister(1, 0x600, 4), 0x12345678u);
  // Byte order is little-endian: 0x12345678 holds 0x56 at offset 1, and putting 0xAB at offset 3
  // makes it 0xAB345678.
  EXPECT_EQ(READ_REGISTER_UCHAR(window1 + 0x601), 0x56);
  WRITE_REGISTER_UCHAR(window1 + 0x603, 0xAB);
  EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<PULONG>(window1 + 0x600)), 0xAB345678u);
  WRITE_REGISTER_USHORT(reinterpret_cast<PUSHORT>(window1 + 0x10), 0xBEEF);
  EXPECT_EQ(READ_REGISTER_USHORT(reinterpret_cast<PUSHORT>(window1 + 0x10)), 0xBEEF);
  EXPECT_EQ(device->ReadRegister(0, 0x10, 4), 0u);  // window 0 untouched

  // A mapping that starts inside the window keeps the offsets.
  PHYSICAL_ADDRESS inner = list.PartialDescriptors[1].u.Memory.Start;
  inner.QuadPart += 0x600;
  auto* part = static_cast<PULONG>(MmMapIoSpace(inner, 4, MmNonCached));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(READ_REGISTER_ULONG(part), 0xAB345678u);

  PHYSICAL_ADDRESS outside = list.PartialDescriptors[1].u.Memory.Start;
  // One byte more than the window's 0x800 must refuse the whole mapping.
  EXPECT_EQ(MmMapIoSpace(outside, 0x801, MmNonCached), nullptr);

  // Counted while both mappings are live, so the result doesn't depend on mappings made elsewhere.
  const auto before = ztc::kernel::OutstandingIoMappings();
  MmUnmapIoSpace(part, 4);
  MmUnmapIoSpace(window1, 0x800);
  EXPECT_EQ(ztc::kernel::OutstandingIoMappings(), before - 2);
}

TEST(IoSpaceDeathTest, AccessOutsideEveryMappingStopsTheKernel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static ULONG notMapped = 0;
  EXPECT_DEATH(READ_REGISTER_ULONG(&notMapped), "kernel stop");
}

}  // namespace
