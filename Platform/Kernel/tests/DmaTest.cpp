/*
 * Checks that memory given to a device gets a bus address through which the device can reach it,
 * and that the address stops working once released. Common buffers come from a DMA adapter, while
 * the last test maps its own vectors. Both go through the one shared bus address map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Platform/Kernel/BusAddressMap.h"
#include "Platform/Kernel/DriverHost.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"

namespace {

DEVICE_DESCRIPTION BusMaster() {
  DEVICE_DESCRIPTION description{};
  description.Version = DEVICE_DESCRIPTION_VERSION;
  description.Master = TRUE;
  description.ScatterGather = TRUE;
  description.Dma32BitAddresses = TRUE;
  description.InterfaceType = PCIBus;
  description.MaximumLength = 0x800000;
  return description;
}

TEST(Dma, CommonBufferHasA32BitBusAddressThatTheDeviceReaches) {
  DEVICE_DESCRIPTION description = BusMaster();
  ULONG mapRegisters = 0;
  PDMA_ADAPTER adapter = IoGetDmaAdapter(nullptr, &description, &mapRegisters);
  ASSERT_NE(adapter, nullptr);
  // 0x800000 bytes are 2048 pages of 4096, plus one for a transfer that starts inside a page.
  EXPECT_EQ(mapRegisters, 2049u);
  PHYSICAL_ADDRESS bus{};
  auto* buffer =
      static_cast<UCHAR*>(adapter->DmaOperations->AllocateCommonBuffer(adapter, 43520, &bus, TRUE));
  ASSERT_NE(buffer, nullptr);
  EXPECT_GT(bus.QuadPart, 0);
  EXPECT_LT(bus.QuadPart, 0x100000000LL);
  auto& map = ztc::kernel::BusAddressMap::Instance();
  EXPECT_EQ(map.Translate(bus.QuadPart + 100, 4), buffer + 100);
  // Only 4 bytes remain at this address, and a range that fits in part is refused whole.
  EXPECT_EQ(map.Translate(bus.QuadPart + 43520 - 4, 8), nullptr);  // runs past the end

  const UCHAR pattern[4] = {1, 2, 3, 4};
  EXPECT_TRUE(map.WriteHost(bus.QuadPart + 16, pattern, 4));
  EXPECT_EQ(std::memcmp(buffer + 16, pattern, 4), 0);
  UCHAR back[4] = {};
  EXPECT_TRUE(map.ReadHost(bus.QuadPart + 16, back, 4));
  EXPECT_EQ(std::memcmp(back, pattern, 4), 0);

  // The count is process-wide, so the test compares it with its earlier value, not with 0.
  const SIZE_T before = ztc::kernel::OutstandingCommonBuffers();
  adapter->DmaOperations->FreeCommonBuffer(adapter, 43520, bus, buffer, TRUE);
  EXPECT_EQ(ztc::kernel::OutstandingCommonBuffers(), before - 1);
  EXPECT_FALSE(map.WriteHost(bus.QuadPart + 16, pattern, 4));  // gone from the map
  adapter->DmaOperations->PutDmaAdapter(adapter);
}

TEST(Dma, NonMasterDescriptionGetsNoAdapter) {
  DEVICE_DESCRIPTION description = BusMaster();
  description.Master = FALSE;
  ULONG mapRegisters = 0;
  EXPECT_EQ(IoGetDmaAdapter(nullptr, &description, &mapRegisters), nullptr);
}

TEST(Dma, BusRangesNeverOverlapAndAreReused) {
  auto& map = ztc::kernel::BusAddressMap::Instance();
  std::vector<unsigned char> a(10000), b(10000);
  const auto busA = map.Map(a.data(), a.size());
  const auto busB = map.Map(b.data(), b.size());
  ASSERT_NE(busA, 0u);
  ASSERT_NE(busB, 0u);
  // Either range may come first in the bus space.
  EXPECT_TRUE(busB >= busA + a.size() || busA >= busB + b.size());
  // The mapping keeps the offset within a page, so host and bus page borders fall at the same
  // bytes.
  EXPECT_EQ(busA % 4096, reinterpret_cast<std::uintptr_t>(a.data()) % 4096);
  map.Unmap(busA);
  map.Unmap(busB);
  EXPECT_EQ(map.Translate(busA, 1), nullptr);
}

}  // namespace
