#pragma once
// What a plug-in needs to register its classes: the path of its own shared object and the class keys
// under HKEY_CLASSES_ROOT\CLSID.

#include <string>

#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/Unknown.h"

namespace com {

// Absolute path of the shared object (or program) that holds address; "" when unknown.
std::string ModulePathOf(const void* address);

// HKEY_CLASSES_ROOT\CLSID\{clsid}: default value name; InprocServer32: default value modulePath and
// "ThreadingModel" threadingModel. Registry failures come back as HRESULT_FROM_WIN32.
HRESULT RegisterInprocServer(REFCLSID clsid, const char* name, const std::string& modulePath,
                             const char* threadingModel = "Both");
// Deletes HKEY_CLASSES_ROOT\CLSID\{clsid} with everything below it; S_OK when it was not there.
HRESULT UnregisterInprocServer(REFCLSID clsid);

// Registers or unregisters every class of a table with the module that holds the table.
HRESULT RegisterClassTable(const ClassEntry* table, std::size_t count);
HRESULT UnregisterClassTable(const ClassEntry* table, std::size_t count);

}  // namespace com
