/*
 * Defines the status codes as signed 32-bit values whose top two bits give the severity: 0
 * success, 1 information, 2 warning, 3 error. The macros test those bits, so callers can branch on
 * the kind of result without knowing the code, and compare with a constant when the exact cause
 * matters.
 */
#pragma once
// NTSTATUS, the status codes the kernel and the driver return, and the status-to-Win32-error table.

#include "Platform/Base/WinTypes.h"

using NTSTATUS = LONG;

// The sign bit decides, so success and information codes both pass. STATUS_PENDING and
// STATUS_TIMEOUT pass too: a caller that must tell them from completion has to compare explicitly.
#define NT_SUCCESS(status) (static_cast<NTSTATUS>(status) >= 0)
// The cast to ULONG makes the shift fill with zeros; shifting a negative LONG would give -1 for
// 0xC0000001 instead of 3.
#define NT_INFORMATION(status) ((static_cast<ULONG>(status) >> 30) == 1)
#define NT_WARNING(status) ((static_cast<ULONG>(status) >> 30) == 2)
#define NT_ERROR(status) ((static_cast<ULONG>(status) >> 30) == 3)

// Lets codes be written in their usual unsigned hex form: 0xC0000001 becomes -1073741823, which
// NT_SUCCESS sees as negative.
inline constexpr NTSTATUS NtStatus(ULONG code) {
  return static_cast<NTSTATUS>(code);
}

inline constexpr NTSTATUS STATUS_SUCCESS = NtStatus(0x00000000);
// Same value as STATUS_SUCCESS, so a wait satisfied by its first object cannot be told from plain
// success. For a WaitAny wait, the status minus STATUS_WAIT_0 is the index of the object; 63 is
// the last.
inline constexpr NTSTATUS STATUS_WAIT_0 = NtStatus(0x00000000);
inline constexpr NTSTATUS STATUS_WAIT_1 = NtStatus(0x00000001);
inline constexpr NTSTATUS STATUS_WAIT_2 = NtStatus(0x00000002);
inline constexpr NTSTATUS STATUS_WAIT_3 = NtStatus(0x00000003);
inline constexpr NTSTATUS STATUS_WAIT_63 = NtStatus(0x0000003F);
inline constexpr NTSTATUS STATUS_ABANDONED = NtStatus(0x00000080);
inline constexpr NTSTATUS STATUS_USER_APC = NtStatus(0x000000C0);
inline constexpr NTSTATUS STATUS_ALERTED = NtStatus(0x00000101);
inline constexpr NTSTATUS STATUS_TIMEOUT = NtStatus(0x00000102);
inline constexpr NTSTATUS STATUS_PENDING = NtStatus(0x00000103);
// A warning, so NT_SUCCESS is false although ZwQueryValueKey has filled the fixed part. Callers
// probing for a size must check for it before treating the call as failed.
inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = NtStatus(0x80000005);
inline constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = NtStatus(0x8000001A);
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = NtStatus(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = NtStatus(0xC0000002);
inline constexpr NTSTATUS STATUS_INVALID_INFO_CLASS = NtStatus(0xC0000003);
inline constexpr NTSTATUS STATUS_INFO_LENGTH_MISMATCH = NtStatus(0xC0000004);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = NtStatus(0xC0000008);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = NtStatus(0xC000000D);
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = NtStatus(0xC000000E);
inline constexpr NTSTATUS STATUS_NO_SUCH_FILE = NtStatus(0xC000000F);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = NtStatus(0xC0000010);
// Has error severity, so a read loop must compare with it to tell the normal end of a file from a
// failed read.
inline constexpr NTSTATUS STATUS_END_OF_FILE = NtStatus(0xC0000011);
inline constexpr NTSTATUS STATUS_NO_MEMORY = NtStatus(0xC0000017);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = NtStatus(0xC0000022);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = NtStatus(0xC0000023);
inline constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = NtStatus(0xC0000024);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = NtStatus(0xC0000033);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = NtStatus(0xC0000034);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = NtStatus(0xC0000035);
inline constexpr NTSTATUS STATUS_OBJECT_PATH_NOT_FOUND = NtStatus(0xC000003A);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = NtStatus(0xC000009A);
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = NtStatus(0xC00000B5);
inline constexpr NTSTATUS STATUS_FILE_IS_A_DIRECTORY = NtStatus(0xC00000BA);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = NtStatus(0xC00000BB);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = NtStatus(0xC00000A3);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = NtStatus(0xC0000184);
inline constexpr NTSTATUS STATUS_IO_DEVICE_ERROR = NtStatus(0xC0000185);
inline constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = NtStatus(0xC0000182);
// Unlike the neighbouring device codes this is a warning: 0x80000011 >> 30 is 2, so both
// NT_SUCCESS and NT_ERROR are false.
inline constexpr NTSTATUS STATUS_DEVICE_BUSY = NtStatus(0x80000011);
inline constexpr NTSTATUS STATUS_NOT_FOUND = NtStatus(0xC0000225);
inline constexpr NTSTATUS STATUS_NO_MATCH = NtStatus(0xC0000272);
// An alias with the same value, so the two names cannot both be case labels in one switch.
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES_FOR_DEVICE = STATUS_INSUFFICIENT_RESOURCES;
inline constexpr NTSTATUS STATUS_DEVICE_DATA_ERROR = NtStatus(0xC000009C);
inline constexpr NTSTATUS STATUS_DEVICE_POWER_FAILURE = NtStatus(0xC000009E);
inline constexpr NTSTATUS STATUS_ADAPTER_HARDWARE_ERROR = NtStatus(0xC00000C2);
inline constexpr NTSTATUS STATUS_CANCELLED = NtStatus(0xC0000120);
inline constexpr NTSTATUS STATUS_DLL_NOT_FOUND = NtStatus(0xC0000135);
inline constexpr NTSTATUS STATUS_ENTRYPOINT_NOT_FOUND = NtStatus(0xC0000139);
inline constexpr NTSTATUS STATUS_DRIVER_UNABLE_TO_LOAD = NtStatus(0xC000026C);
inline constexpr NTSTATUS STATUS_DEVICE_REMOVED = NtStatus(0xC00002B6);
inline constexpr NTSTATUS STATUS_RESOURCE_TYPE_NOT_FOUND = NtStatus(0xC000008A);

// The Win32 error that an NTSTATUS stands for (the table user mode applies before HRESULT_FROM_WIN32).
// Codes without an entry give ERROR_MR_MID_NOT_FOUND (317), as on Windows.
ULONG RtlNtStatusToDosError(NTSTATUS status);
