#pragma once
// The outside filters (software JPEG2000 decoder, ASF reader) live in the plug-in libztc_outside_filters.so
// beside this library; the install step registers it. A test whose fresh system root has no registrations
// calls RegisterOutsideFilters first (UnregisterOutsideFilters leaves them "not installed").

#include "Platform/Com/Unknown.h"

namespace dshow {

HRESULT RegisterOutsideFilters();
HRESULT UnregisterOutsideFilters();

}  // namespace dshow
