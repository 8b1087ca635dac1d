#pragma once
// Base types of the kernel stand-in: IRQLs, processor modes, counted strings, physical addresses, lists.

#include <cstddef>

#include "Platform/Base/WinTypes.h"
#include "Platform/Kernel/NtStatus.h"

using CCHAR = char;
using CSHORT = SHORT;
using KIRQL = UCHAR;
using PKIRQL = KIRQL*;
using KPRIORITY = LONG;
using KAFFINITY = ULONG_PTR;
using PUCHAR = UCHAR*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PLONG = LONG*;
using PCHAR = CHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PCSTR = const CHAR*;
using PSIZE_T = SIZE_T*;
using PHANDLE = HANDLE*;
using PBOOLEAN = BOOLEAN*;
using PLARGE_INTEGER = LARGE_INTEGER*;
using ACCESS_MASK = ULONG;
using PACCESS_MASK = ACCESS_MASK*;
using KSPIN_LOCK_QUEUE_NUMBER = ULONG;

// Interrupt request levels. Each thread carries its own; DIRQL is the level an interrupt runs at.
inline constexpr KIRQL PASSIVE_LEVEL = 0;
inline constexpr KIRQL LOW_LEVEL = 0;
inline constexpr KIRQL APC_LEVEL = 1;
inline constexpr KIRQL DISPATCH_LEVEL = 2;
inline constexpr KIRQL DEVICE_LEVEL = 5;  // DIRQL of every simulated device
inline constexpr KIRQL HIGH_LEVEL = 31;

// Thread priorities (recorded, not enforced by the host scheduler).
inline constexpr KPRIORITY LOW_PRIORITY = 0;
inline constexpr KPRIORITY LOW_REALTIME_PRIORITY = 16;
inline constexpr KPRIORITY HIGH_PRIORITY = 31;

enum KPROCESSOR_MODE : CCHAR { KernelMode = 0, UserMode = 1 };
enum KWAIT_REASON { Executive = 0, FreePage, PageIn, PoolAllocation, DelayExecution, Suspended, UserRequest };
enum WAIT_TYPE { WaitAll = 0, WaitAny = 1 };
enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };

// Counted 16-bit string; Length and MaximumLength are in bytes.
struct UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
};
using PUNICODE_STRING = UNICODE_STRING*;
using PCUNICODE_STRING = const UNICODE_STRING*;

// Length := the bytes before the terminating zero; MaximumLength := Length + 2. Null source: an empty string.
void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
// TRUE when the strings are equal (case-insensitively for ASCII letters when caseInsensitive is TRUE).
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive);

using PHYSICAL_ADDRESS = LARGE_INTEGER;
using PPHYSICAL_ADDRESS = PHYSICAL_ADDRESS*;

struct LIST_ENTRY {
  LIST_ENTRY* Flink;
  LIST_ENTRY* Blink;
};
using PLIST_ENTRY = LIST_ENTRY*;

#define CONTAINING_RECORD(address, type, field) \
  (reinterpret_cast<type*>(reinterpret_cast<PCHAR>(address) - offsetof(type, field)))

inline void InitializeListHead(PLIST_ENTRY head) {
  head->Flink = head->Blink = head;
}
inline BOOLEAN IsListEmpty(const LIST_ENTRY* head) {
  return head->Flink == head;
}
inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry) {
  PLIST_ENTRY next = entry->Flink;
  PLIST_ENTRY previous = entry->Blink;
  previous->Flink = next;
  next->Blink = previous;
  return next == previous;
}
inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head) {
  PLIST_ENTRY entry = head->Flink;
  RemoveEntryList(entry);
  return entry;
}
inline PLIST_ENTRY RemoveTailList(PLIST_ENTRY head) {
  PLIST_ENTRY entry = head->Blink;
  RemoveEntryList(entry);
  return entry;
}
inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry) {
  PLIST_ENTRY last = head->Blink;
  entry->Flink = head;
  entry->Blink = last;
  last->Flink = entry;
  head->Blink = entry;
}
inline void InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry) {
  PLIST_ENTRY first = head->Flink;
  entry->Flink = first;
  entry->Blink = head;
  first->Blink = entry;
  head->Flink = entry;
}

#define UNREFERENCED_PARAMETER(p) ((void)(p))

// Stops the kernel on a broken rule (a wait at DISPATCH_LEVEL, a lock released twice ...): prints the code
// and arguments and aborts the process, as the real kernel halts the machine.
[[noreturn]] void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4);
