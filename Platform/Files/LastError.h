#pragma once
// The calling thread's last Win32 error, set by the file, process and socket functions.

#include "Platform/Base/WinError.h"
#include "Platform/Base/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace ztc::files {

// The Win32 error for an errno value (ENOENT: ERROR_FILE_NOT_FOUND, EACCES: ERROR_ACCESS_DENIED ...).
DWORD Win32ErrorFromErrno(int error);

}  // namespace ztc::files
