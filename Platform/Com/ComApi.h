#pragma once
// The COM run-time: initialisation, object creation by class id, task memory, GUID strings.
//
// There are no apartments: every object lives in threading model "Both" and may be called from any thread.
// CoCreateInstance finds a class first among the class objects this process registered
// (CoRegisterClassObject: the platform's built-in classes) and then in the registry:
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the plug-in (a shared object, loaded once and kept
// loaded), whose exported DllGetClassObject gives the class factory.

#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/Unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Counted per thread: S_OK the first time on a thread, S_FALSE when already initialised. Object creation
// does not require it.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* ppv);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID serverInfo, REFIID riid, LPVOID* ppv);
// Makes factory the class object of clsid in this process (it is held until revoked).
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsContext, DWORD flags,
                              LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Plug-ins stay loaded for the life of the process; nothing to free.
void CoFreeUnusedLibraries();

LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size);
void CoTaskMemFree(LPVOID memory);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 39 characters with the terminating zero; 0 when cchMax is short.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax);
// The same text in task memory, which the caller frees with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// CO_E_CLASSSTRING for a text that is not a GUID in braces.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

namespace com {

// Registers a built-in class of the process by its creation function; returns the cookie (0 on failure).
DWORD RegisterBuiltInClass(REFCLSID clsid, CreateInstanceFunction create);

}  // namespace com
