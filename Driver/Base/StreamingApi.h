#pragma once
// The kernel-streaming class driver facilities the driver calls (descriptors, filters, pins, stream
// pointers).
#include "Platform/Streaming/Streaming.h"
