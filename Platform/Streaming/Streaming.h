#pragma once
// Everything a driver calls on the kernel-streaming class driver.

#include "Platform/Streaming/KsFunctions.h"
#include "Platform/Streaming/KsTypes.h"
