#pragma once
// Everything of the Win32 file, path, process and time layer.

#include "Platform/Files/Clock.h"
#include "Platform/Files/FileApi.h"
#include "Platform/Files/Handles.h"
#include "Platform/Files/LastError.h"
#include "Platform/Files/Paths.h"
#include "Platform/Files/Process.h"
#include "Platform/Files/Sync.h"
#include "Platform/Files/SystemRoot.h"
