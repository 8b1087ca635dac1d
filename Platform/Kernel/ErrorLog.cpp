#include "Platform/Kernel/ErrorLog.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "Platform/Kernel/KernelInternal.h"

namespace {

constexpr std::size_t kKeptRecords = 64;

struct Log {
  std::mutex mutex;  // guards the members below
  std::deque<ztc::kernel::ErrorLogRecord> records;
  std::uint64_t written = 0;
};

Log& TheLog() {
  static Log log;
  return log;
}

// Entries carry their size in front, so that the strings are read only within them.
struct EntryBlock {
  std::size_t size;
  alignas(std::max_align_t) UCHAR packet[1];
};

EntryBlock* BlockOf(PVOID entry) {
  return reinterpret_cast<EntryBlock*>(static_cast<UCHAR*>(entry) - offsetof(EntryBlock, packet));
}

}  // namespace

PVOID IoAllocateErrorLogEntry(PVOID, UCHAR entrySize) {
  if (entrySize < sizeof(IO_ERROR_LOG_PACKET) || entrySize > ERROR_LOG_MAXIMUM_SIZE) return nullptr;
  void* memory = std::calloc(1, offsetof(EntryBlock, packet) + entrySize);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<EntryBlock*>(memory);
  block->size = entrySize;
  return block->packet;
}

void IoWriteErrorLogEntry(PVOID entry) {
  if (entry == nullptr) return;
  EntryBlock* block = BlockOf(entry);
  const auto* packet = static_cast<const IO_ERROR_LOG_PACKET*>(entry);
  ztc::kernel::ErrorLogRecord record;
  record.errorCode = packet->ErrorCode;
  record.finalStatus = packet->FinalStatus;
  std::size_t at = packet->StringOffset;
  for (USHORT s = 0; s < packet->NumberOfStrings && at + sizeof(WCHAR) <= block->size; ++s) {
    std::u16string text;
    for (; at + sizeof(WCHAR) <= block->size; at += sizeof(WCHAR)) {
      WCHAR c = 0;
      std::memcpy(&c, block->packet + at, sizeof(c));
      if (c == 0) break;
      text.push_back(c);
    }
    at += sizeof(WCHAR);
    record.strings.push_back(ztc::kernel::Narrow(text.c_str()));
  }
  std::free(block);
  Log& log = TheLog();
  std::lock_guard guard(log.mutex);
  record.sequence = ++log.written;
  log.records.push_back(std::move(record));
  while (log.records.size() > kKeptRecords) log.records.pop_front();
}

namespace ztc::kernel {

std::vector<ErrorLogRecord> ErrorLogRecords() {
  Log& log = TheLog();
  std::lock_guard guard(log.mutex);
  return {log.records.begin(), log.records.end()};
}

}  // namespace ztc::kernel
