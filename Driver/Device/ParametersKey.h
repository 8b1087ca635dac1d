#pragma once
// The service's "Parameters" key: reads the driver's values at entry (each starts at its default and is
// replaced only by a REG_DWORD value) and writes them back.

#include <string>

#include "Driver/Base/KernelApi.h"
#include "Driver/Logic/DriverParameters.h"

namespace tressil {

class ParametersKey {
 public:
  // servicePath: the service key path given to the driver's entry.
  explicit ParametersKey(std::u16string servicePath) : servicePath_(std::move(servicePath)) {}

  // Reads the seven values in table order; a missing key leaves every default. False when the key does not
  // open.
  bool Read(DriverParameters& parameters) const;
  // Writes the seven values as REG_DWORD in table order into the existing key; errors are ignored. False when
  // the key does not open (nothing is written then).
  bool Write(const DriverParameters& parameters) const;

  const std::u16string& ServicePath() const { return servicePath_; }

 private:
  bool Open(HANDLE& key, ACCESS_MASK access) const;

  std::u16string servicePath_;
};

}  // namespace tressil
