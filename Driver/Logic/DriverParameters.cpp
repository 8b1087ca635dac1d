#include "Driver/Logic/DriverParameters.h"

namespace tressil {
namespace {

struct tParameterInfo {
  const char* name;
  ULONG value;
};

constexpr tParameterInfo kParameters[kDriverParameterCount] = {
    {"BreakOnEntry", 0}, {"PLL_HD", 0x00080084}, {"PLL_SD", 0x00080003}, {"PLL_SDPLUS", 0x00080003},
    {"VideoInMode", 0},  {"VideoOutMode", 0},    {"KelType", 0},
};

}  // namespace

const char* DriverParameters::Name(eDriverParameter which) {
  return kParameters[which].name;
}

ULONG DriverParameters::Default(eDriverParameter which) {
  return kParameters[which].value;
}

void DriverParameters::ResetToDefaults() {
  for (size_t i = 0; i < kDriverParameterCount; ++i)
    Set(static_cast<eDriverParameter>(i), kParameters[i].value);
}

bool DriverParameters::PllParameterOfState(LONG boardState, eDriverParameter& which) {
  switch (boardState) {
    case kBoardStateOneChip:
      which = kPllSd;
      return true;
    case kBoardStateTwoChips:
      which = kPllSdPlus;
      return true;
    case kBoardStateHdModule:
    case kBoardStateHdVariant:
      which = kPllHd;
      return true;
    default:
      return false;
  }
}

}  // namespace tressil
