#pragma once
// The seven REG_DWORD values of the service's "Parameters" key, with their defaults. The values are read by
// any thread of the driver and written by property handlers without a lock; each is one 32-bit word.

#include <array>
#include <atomic>

#include "Driver/Logic/BoardState.h"
#include "Platform/Base/WinTypes.h"

namespace tressil {

enum eDriverParameter : size_t {
  kBreakOnEntry = 0,  // read and written back only
  kPllHd,             // PLL word of both chips in board states 3 and 4
  kPllSd,             // PLL word in board state 1
  kPllSdPlus,         // PLL word in board state 2
  kVideoInMode,       // capture input connector code
  kVideoOutMode,      // render output connector code
  kKelType,           // read and written back only
  kDriverParameterCount
};

class DriverParameters {
 public:
  DriverParameters() { ResetToDefaults(); }

  // Registry value name ("BreakOnEntry", "PLL_HD" ...) and default, in table order.
  static const char* Name(eDriverParameter which);
  static ULONG Default(eDriverParameter which);

  ULONG Get(eDriverParameter which) const { return values_[which].load(std::memory_order_relaxed); }
  void Set(eDriverParameter which, ULONG value) { values_[which].store(value, std::memory_order_relaxed); }
  void ResetToDefaults();

  // The value holding the PLL word of a board state ("PLL_SD" in 1, "PLL_SDPLUS" in 2, "PLL_HD" in 3 and 4);
  // false for state 0.
  static bool PllParameterOfState(LONG boardState, eDriverParameter& which);

 private:
  std::array<std::atomic<ULONG>, kDriverParameterCount> values_;
};

}  // namespace tressil
