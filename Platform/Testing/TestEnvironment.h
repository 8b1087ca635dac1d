#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ztc::testing {

// Folder holding the built programs and plug-ins (build/bin).
std::filesystem::path BinaryDir();

// Root of the source tree, for fixtures kept beside the tests.
std::filesystem::path SourceDir();

// The system root of the running test case (what ZTC_SYSTEM_ROOT names).
std::filesystem::path SystemRoot();

// The working folder of the running test case (inside the system root).
std::filesystem::path WorkDir();

// A copy of the fixture at the source-relative path in the working folder: a filter that opens its file
// without sharing would otherwise fail while a test running beside it has the same fixture open.
std::filesystem::path CopyFixture(const std::string& relativePath);

// Loads the plug-in fileName from BinaryDir() and runs its DllRegisterServer, as the registration tool does:
// its result, or E_FAIL (with a test failure) when the plug-in does not load or has no such entry.
std::int32_t RegisterPlugin(const std::string& fileName);

}  // namespace ztc::testing
