#pragma once
// Everything of the media graph layer that filters and applications declare against.

#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/DirectShowTypes.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/MediaType.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/WindowsMediaInterfaces.h"
