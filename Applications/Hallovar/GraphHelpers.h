#pragma once
// The shared graph helpers (board categories, Running Object Table, pins), and the two steps this program
// applies to its own graph object: stop and rewind, and revoking the graph's table entry.

#include "Applications/Common/GraphHelpers.h"

void RevokeGraphFromRot(DWORD cookie);
// Stops the graph and rewinds it to the start; VFW_E_WRONG_STATE without media control.
HRESULT StopAndRewind(IMediaControl* control, IUnknown* graph);
