#pragma once
// Win32 synchronisation objects of user mode: events, threads with handles, and the waits on them.
// Handles are closed with CloseHandle; a thread goes on running when its handle is closed.

#include "Platform/Base/WinTypes.h"
#include "Platform/Files/Handles.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STILL_ACTIVE = 0x103;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// Named events are not offered: name must be null.
HANDLE CreateEvent(const void* securityAttributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// An auto-reset event is reset by the wait that it ends; a thread is signalled once it has ended.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// waitAll false: WAIT_OBJECT_0 + the lowest index of a signalled object.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// The thread runs start(parameter); its return value becomes the exit code. CREATE_SUSPENDED holds it until
// ResumeThread. Priorities are kept and reported, not applied (no real-time scheduling here).
HANDLE CreateThread(const void* securityAttributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The calling thread's pseudo handle, valid in SetThreadPriority and GetThreadPriority.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

#define CreateEventA CreateEvent
