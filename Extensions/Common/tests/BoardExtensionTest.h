#pragma once
// The tests every proxy extension shares, run on the extension's plug-in through a fake board filter that
// aggregates its handler. An extension's test file describes its interface (one row per method, in slot
// order) and instantiates the suite:
//   INSTANTIATE_TEST_SUITE_P(Codec, BoardExtensionTest, ::testing::Values(CabrixCase()), PrintExtensionName);
// and, with I2C access, BoardExtensionI2cTest as well.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Extensions/Common/tests/ExtensionPlugin.h"
#include "Extensions/Common/tests/FakeBoardFilter.h"

namespace boardtest {

struct MethodCase {
  const char* name;
  DWORD id;
  bool isSet;
  DWORD size;
  HRESULT (*call)(IUnknown* settings, void* buffer);  // the method called by name
  std::vector<BYTE> sample = {};                      // a record the driver accepts; empty: any bytes
};

struct ExtensionCase {
  const char* plugin;       // file in the binary folder
  GUID propertySet;         // also the IID and the handler's class id
  const char* handlerName;  // of the class key and the MediaInterfaces key
  const char* iidBytes;     // the "IID" value as the registry holds it, in hexadecimal
  std::vector<MethodCase> methods;
};

template <class Record>
std::vector<BYTE> Bytes(const Record& record) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
  return std::vector<BYTE>(bytes, bytes + sizeof(Record));
}

class BoardExtensionTest : public ::testing::TestWithParam<ExtensionCase> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The interface of the set on the fake filter (one reference, released at the end).
  IUnknown* Settings() const { return settings_; }
  // The method of an id and direction, when the interface has it.
  std::optional<MethodCase> Method(DWORD id, bool isSet) const;
  // A buffer for a method: its sample, else a pattern of its size.
  std::vector<BYTE> BufferFor(const MethodCase& method, BYTE seed) const;

  std::unique_ptr<ExtensionPlugin> plugin_;
  std::unique_ptr<FakeBoardFilter> filter_;
  IUnknown* settings_ = nullptr;
};

// The tests of the interfaces with I2C access (render and capture).
class BoardExtensionI2cTest : public BoardExtensionTest {};

std::string PrintExtensionName(const ::testing::TestParamInfo<ExtensionCase>& info);
inline void PrintTo(const ExtensionCase& extension, std::ostream* out) {
  *out << extension.plugin;
}

}  // namespace boardtest
