/*
 * Turns the addresses a driver uses for registers back into calls on a simulated device. Mapping a
 * physical range finds the device window that contains it and records a mapping; each register
 * access then searches those mappings and passes the device a window number and an offset. Both
 * lists sit in one process-wide state, changed under the exclusive lock and read under the shared
 * one. A window must be entered before a range in it can be mapped, and the range mapped before
 * its registers are accessed.
 */
#include "Platform/Kernel/IoSpace.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Platform/Kernel/IoWindows.h"
#include "Platform/Kernel/RegisterWatch.h"

namespace ztc::kernel {

namespace {

constexpr ULONG kBadRegisterAccess = 0x50;  // as a page fault in a non-paged area

// An offset is a physical address minus physical; the window number is handed on unchanged to the
// device's register calls.
struct Window {
  std::uint64_t physical;
  std::uint32_t size;
  std::shared_ptr<hw::IPciDevice> device;
  std::size_t window;
  std::shared_ptr<DeviceAlerts> alerts;
};

// Copies what it needs from its Window, shared ownership of the device included, so erasing or
// moving window entries cannot leave it dangling.
struct Mapping {
  std::uintptr_t base;
  std::size_t length;
  std::shared_ptr<hw::IPciDevice> device;
  std::size_t window;
  std::uint32_t offset;  // of the mapping's start within the window
  std::shared_ptr<DeviceAlerts> alerts;
};

struct IoState {
  std::shared_mutex mutex;  // guards both lists; held shared during a register access
  std::vector<Window> windows;
  std::vector<Mapping> mappings;
};

// Allocated once and never deleted, so code running during static destruction can still use the
// lock and lists.
IoState& State() {
  static IoState* state = new IoState;
  return *state;
}

enum class Direction { Read, Write };

// A read makes the calling thread watch the device for its changes (RegisterWatch.h).
template <typename Access>
auto WithMapping(volatile const void* address, unsigned width, Direction direction, Access access) {
  auto& state = State();
  // Held until access returns, so an unmap waits for a running register call. A device's
  // ReadRegister or WriteRegister must therefore not map, unmap or add windows on the same thread.
  std::shared_lock lock(state.mutex);
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Mapping& mapping : state.mappings) {
    // The whole access must fit. With length 0x100 and offset 0x40, a 4-byte access at base + 0xFC
    // ends at 0x100 and reaches window offset 0x13C; one at base + 0xFD does not match. Testing
    // the base first keeps the unsigned subtraction from wrapping.
    if (at >= mapping.base && at - mapping.base + width <= mapping.length) {
      if (direction == Direction::Read) NoteRegisterRead(mapping.alerts);
      return access(*mapping.device, mapping.window,
                    mapping.offset + static_cast<std::uint32_t>(at - mapping.base));
    }
  }
  KeBugCheckEx(kBadRegisterAccess, at, width, 0, 0);
}

}  // namespace

void AddDeviceWindow(std::uint64_t physicalAddress, std::uint32_t size,
                     std::shared_ptr<hw::IPciDevice> device, std::size_t window,
                     std::shared_ptr<DeviceAlerts> alerts) {
  auto& state = State();
  std::unique_lock lock(state.mutex);
  state.windows.push_back(Window{physicalAddress, size, std::move(device), window, std::move(alerts)});
}

void RemoveDeviceWindows(const hw::IPciDevice* device) {
  auto& state = State();
  std::unique_lock lock(state.mutex);
  std::erase_if(state.windows, [&](const Window& window) { return window.device.get() == device; });
}

std::size_t OutstandingIoMappings() {
  auto& state = State();
  std::shared_lock lock(state.mutex);
  return state.mappings.size();
}

}  // namespace ztc::kernel

using namespace ztc::kernel;

PVOID MmMapIoSpace(PHYSICAL_ADDRESS physicalAddress, SIZE_T numberOfBytes, MEMORY_CACHING_TYPE) {
  if (numberOfBytes == 0) return nullptr;
  auto& state = State();
  std::unique_lock lock(state.mutex);
  const auto physical = static_cast<std::uint64_t>(physicalAddress.QuadPart);
  for (const Window& window : state.windows) {
    // For a window at 0xF0000000 of size 0x1000, 0x100 bytes at 0xF0000F00 just fit and get offset
    // 0xF00; one byte more finds no match. A range cannot span two windows.
    if (physical >= window.physical && physical - window.physical + numberOfBytes <= window.size) {
      // An inaccessible reservation: unique addresses that fault when dereferenced.
      void* base =
          mmap(nullptr, numberOfBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (base == MAP_FAILED) return nullptr;
      state.mappings.push_back(Mapping{reinterpret_cast<std::uintptr_t>(base), numberOfBytes, window.device,
                                       window.window, static_cast<std::uint32_t>(physical - window.physical),
                                       window.alerts});
      return base;
    }
  }
  return nullptr;
}

// Only the exact address MmMapIoSpace returned matches; any other, null included, is ignored. The
// recorded length is what gets released, whatever numberOfBytes says.
void MmUnmapIoSpace(PVOID baseAddress, SIZE_T numberOfBytes) {
  auto& state = State();
  std::unique_lock lock(state.mutex);
  const auto base = reinterpret_cast<std::uintptr_t>(baseAddress);
  auto found = std::find_if(state.mappings.begin(), state.mappings.end(),
                            [&](const Mapping& mapping) { return mapping.base == base; });
  if (found == state.mappings.end()) return;
  // Comes before the erase, which would invalidate found and its length.
  munmap(baseAddress, found->length);
  state.mappings.erase(found);
  (void)numberOfBytes;
}

UCHAR READ_REGISTER_UCHAR(volatile UCHAR* registerAddress) {
  return WithMapping(registerAddress, 1, Direction::Read,
                     [](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                       return static_cast<UCHAR>(device.ReadRegister(window, offset, 1));
                     });
}

USHORT READ_REGISTER_USHORT(volatile USHORT* registerAddress) {
  return WithMapping(registerAddress, 2, Direction::Read,
                     [](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                       return static_cast<USHORT>(device.ReadRegister(window, offset, 2));
                     });
}

ULONG READ_REGISTER_ULONG(volatile ULONG* registerAddress) {
  return WithMapping(registerAddress, 4, Direction::Read,
                     [](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                       return static_cast<ULONG>(device.ReadRegister(window, offset, 4));
                     });
}

void WRITE_REGISTER_UCHAR(volatile UCHAR* registerAddress, UCHAR value) {
  WithMapping(registerAddress, 1, Direction::Write,
              [value](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                device.WriteRegister(window, offset, value, 1);
                return 0;
              });
}

void WRITE_REGISTER_USHORT(volatile USHORT* registerAddress, USHORT value) {
  WithMapping(registerAddress, 2, Direction::Write,
              [value](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                device.WriteRegister(window, offset, value, 2);
                return 0;
              });
}

void WRITE_REGISTER_ULONG(volatile ULONG* registerAddress, ULONG value) {
  WithMapping(registerAddress, 4, Direction::Write,
              [value](hw::IPciDevice& device, std::size_t window, std::uint32_t offset) {
                device.WriteRegister(window, offset, value, 4);
                return 0;
              });
}

// The address does not advance: all count reads hit the same register, as for a FIFO. Each takes
// the lock separately, so other threads' accesses can fall in between.
void READ_REGISTER_BUFFER_ULONG(volatile ULONG* registerAddress, PULONG buffer, ULONG count) {
  for (ULONG i = 0; i < count; ++i) buffer[i] = READ_REGISTER_ULONG(registerAddress);
}

void WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* registerAddress, PULONG buffer, ULONG count) {
  for (ULONG i = 0; i < count; ++i) WRITE_REGISTER_ULONG(registerAddress, buffer[i]);
}
