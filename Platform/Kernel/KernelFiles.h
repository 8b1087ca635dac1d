#pragma once
// The driver's file reads. "\SystemRoot\..." names the Windows folder of the system root, "\??\C:\..." and
// "\DosDevices\C:\..." the drive folders; every name segment is looked up case-insensitively. Files open for
// reading only.

#include "Platform/Kernel/IoManager.h"
#include "Platform/Kernel/ObjectAttributes.h"

inline constexpr ULONG FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr ULONG FILE_SHARE_READ = 0x00000001;
inline constexpr ULONG FILE_SHARE_WRITE = 0x00000002;
inline constexpr ULONG FILE_SHARE_DELETE = 0x00000004;
inline constexpr ULONG FILE_SUPERSEDE = 0;
inline constexpr ULONG FILE_OPEN = 1;
inline constexpr ULONG FILE_CREATE = 2;
inline constexpr ULONG FILE_OPEN_IF = 3;
inline constexpr ULONG FILE_OVERWRITE = 4;
inline constexpr ULONG FILE_OVERWRITE_IF = 5;
inline constexpr ULONG FILE_DIRECTORY_FILE = 0x00000001;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_ALERT = 0x00000010;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_NONALERT = 0x00000020;
inline constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x00000040;
inline constexpr ULONG FILE_OPENED = 1;

enum FILE_INFORMATION_CLASS { FileStandardInformation = 5, FilePositionInformation = 14 };

struct FILE_STANDARD_INFORMATION {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  ULONG NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
};

using PIO_APC_ROUTINE = void (*)(PVOID apcContext, PIO_STATUS_BLOCK ioStatusBlock, ULONG reserved);

// createDisposition FILE_OPEN only (others: STATUS_NOT_SUPPORTED); STATUS_OBJECT_NAME_NOT_FOUND or
// STATUS_OBJECT_PATH_NOT_FOUND for a missing file; STATUS_FILE_IS_A_DIRECTORY with FILE_NON_DIRECTORY_FILE.
NTSTATUS ZwCreateFile(PHANDLE fileHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                      PIO_STATUS_BLOCK ioStatusBlock, PLARGE_INTEGER allocationSize, ULONG fileAttributes,
                      ULONG shareAccess, ULONG createDisposition, ULONG createOptions, PVOID eaBuffer,
                      ULONG eaLength);
// Reads at byteOffset (null: the current position); Information := bytes read; STATUS_END_OF_FILE at or past
// the end.
NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                    PIO_STATUS_BLOCK ioStatusBlock, PVOID buffer, ULONG length, PLARGE_INTEGER byteOffset,
                    PULONG key);
// FileStandardInformation only.
NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, PIO_STATUS_BLOCK ioStatusBlock, PVOID fileInformation,
                                ULONG length, FILE_INFORMATION_CLASS fileInformationClass);
