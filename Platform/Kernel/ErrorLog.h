#pragma once
// The system event log's kernel side: a driver allocates an error log entry, fills in its codes and its
// insertion strings (NUL-terminated UTF-16, the first at StringOffset from the start of the packet) and
// writes it. Message files are not modelled: an entry's strings are its text. The entries of the process
// are kept (the newest 64) for user mode, which shows them where a driver call failed.

#include <string>
#include <vector>

#include "Platform/Kernel/KernelTypes.h"
#include "Platform/Kernel/NtStatus.h"

struct IO_ERROR_LOG_PACKET {
  UCHAR MajorFunctionCode;
  UCHAR RetryCount;
  USHORT DumpDataSize;
  USHORT NumberOfStrings;
  USHORT StringOffset;
  USHORT EventCategory;
  NTSTATUS ErrorCode;
  ULONG UniqueErrorValue;
  NTSTATUS FinalStatus;
  ULONG SequenceNumber;
  ULONG IoControlCode;
  LARGE_INTEGER DeviceOffset;
  ULONG DumpData[1];
};
using PIO_ERROR_LOG_PACKET = IO_ERROR_LOG_PACKET*;

inline constexpr ULONG ERROR_LOG_MAXIMUM_SIZE = 240;

// A zeroed entry of entrySize bytes (at least the packet, at most ERROR_LOG_MAXIMUM_SIZE); null otherwise.
// ioObject: the driver or device object that reports.
PVOID IoAllocateErrorLogEntry(PVOID ioObject, UCHAR entrySize);
// Records the entry and frees it.
void IoWriteErrorLogEntry(PVOID entry);

namespace ztc::kernel {

struct ErrorLogRecord {
  std::uint64_t sequence = 0;  // counts from 1 in the process
  NTSTATUS errorCode = 0;
  NTSTATUS finalStatus = 0;
  std::vector<std::string> strings;  // UTF-8
};

// The recorded entries, oldest first.
std::vector<ErrorLogRecord> ErrorLogRecords();

}  // namespace ztc::kernel
