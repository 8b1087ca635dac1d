/*
 * Hands out 32-bit bus addresses for host buffers and copies data between those buffers and a
 * device. Map reserves whole pages in a table ordered by page base, and Find leads a bus address
 * back to its range for translation and transfers. One lock guards the table: mapping and
 * unmapping take it exclusively, lookups and copies share it.
 */
#include "Platform/Kernel/BusAddressMap.h"

#include <cstring>
#include <mutex>

namespace ztc::kernel {

namespace {
constexpr std::uint64_t kPage = 4096;
constexpr std::uint64_t kSpaceEnd = 0x100000000ull;  // bus addresses are 32-bit
}  // namespace

BusAddressMap& BusAddressMap::Instance() {
  static BusAddressMap* map = new BusAddressMap;  // devices may still hold it during process exit
  return *map;
}

std::uint64_t BusAddressMap::Map(void* memory, std::size_t length) {
  if (memory == nullptr || length == 0) return 0;
  const std::uint64_t pageOffset = reinterpret_cast<std::uintptr_t>(memory) % kPage;
  // Counts the pages touched, not just the length: 200 bytes at page offset 4000 reach 4200 and
  // need 2 pages.
  const std::uint64_t pages = (pageOffset + length + kPage - 1) / kPage;
  std::unique_lock lock(mutex_);
  // First fit from next_, then from the start: freed ranges are reused. One unused page between ranges
  // keeps a transfer that runs past its buffer from landing in the next one.
  auto fits = [&](std::uint64_t base) {
    if (base + (pages + 1) * kPage > kSpaceEnd) return false;
    auto after = ranges_.lower_bound(base);
    if (after != ranges_.end() && after->first < base + (pages + 1) * kPage) return false;
    // The range before must end, its unused page included, at or below base.
    if (after != ranges_.begin()) {
      auto before = std::prev(after);
      if (before->second.pageBase + (before->second.pages + 1) * kPage > base) return false;
    }
    return true;
  };
  std::uint64_t base = next_;
  if (!fits(base)) {
    base = 0x10000000;
    // Candidates are the fixed start and then the first free page behind each range, in ascending
    // order; the test after the loop covers the space behind the last one.
    for (const auto& [start, range] : ranges_) {
      if (fits(base)) break;
      base = range.pageBase + (range.pages + 1) * kPage;
    }
    if (!fits(base)) return 0;
  }
  // Bus address and host pointer share their offset within the page.
  const std::uint64_t bus = base + pageOffset;
  ranges_.emplace(base, Range{base, pages, bus, length, static_cast<unsigned char*>(memory)});
  next_ = base + (pages + 1) * kPage;
  return bus;
}

void BusAddressMap::Unmap(std::uint64_t busAddress) {
  std::unique_lock lock(mutex_);
  // Rounding down to the page gives the table key, because Map added less than a page to it. An
  // address that was not mapped erases nothing.
  ranges_.erase(busAddress - busAddress % kPage);
}

// The caller must hold the lock. The last range starting at or below the address is the only
// candidate. Lengths are compared by subtraction, since address plus length could overflow.
const BusAddressMap::Range* BusAddressMap::Find(std::uint64_t busAddress, std::size_t length) const {
  auto after = ranges_.upper_bound(busAddress);
  if (after == ranges_.begin()) return nullptr;
  const Range& range = std::prev(after)->second;
  if (busAddress < range.busAddress || busAddress - range.busAddress > range.length ||
      length > range.length - (busAddress - range.busAddress)) {
    return nullptr;
  }
  return &range;
}

// The lock covers only the lookup, so the caller must keep the range mapped while it uses the
// pointer.
void* BusAddressMap::Translate(std::uint64_t busAddress, std::size_t length) const {
  std::shared_lock lock(mutex_);
  const Range* range = Find(busAddress, length);
  return range == nullptr ? nullptr : range->memory + (busAddress - range->busAddress);
}

bool BusAddressMap::ReadHost(std::uint64_t busAddress, void* destination, std::size_t length) {
  std::shared_lock lock(mutex_);
  const Range* range = Find(busAddress, length);
  if (range == nullptr) return false;
  // Copying under the shared lock makes Unmap wait, so no transfer is still using the buffer once
  // Unmap returns.
  std::memcpy(destination, range->memory + (busAddress - range->busAddress), length);
  return true;
}

bool BusAddressMap::WriteHost(std::uint64_t busAddress, const void* source, std::size_t length) {
  std::shared_lock lock(mutex_);
  const Range* range = Find(busAddress, length);
  if (range == nullptr) return false;
  std::memcpy(range->memory + (busAddress - range->busAddress), source, length);
  return true;
}

}  // namespace ztc::kernel
