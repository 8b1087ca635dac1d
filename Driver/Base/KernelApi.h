#pragma once
// The kernel facilities the driver calls (spin locks, events, waits, stalls, register access, pool, files,
// registry).
#include "Platform/Kernel/Kernel.h"
