#pragma once
// What ztc_directshow_dll gives a filter plug-in (see ClassFactoryTemplates.h).

#include "Platform/DirectShow/ClassFactoryTemplates.h"

HRESULT AMovieDllRegisterServer2(BOOL registering);
