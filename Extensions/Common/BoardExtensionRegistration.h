#pragma once
// Registration of a proxy extension: its COM classes, the property page under the set's MediaSets key and
// the interface handler under the set's MediaInterfaces key, where the kernel-streaming proxy looks for them.

#include "Platform/DirectShow/ClassFactoryTemplates.h"

// Registers (TRUE) or removes (FALSE) the classes of the plug-in's table: AMovieDllRegisterServer2.
using RegisterClassesFunction = HRESULT (*)(BOOL registering);

struct BoardExtension {
  const GUID* propertySet;  // also the IID of the interface and the class id of the handler
  const char* handlerName;
  const CLSID* pageClass;  // null while the extension has no property page
  const char* pageName;
};

// The classes of the table (in table order), then the page key (its failure does not stop registration),
// then the handler key with its name and "IID". The first failure of the classes or of the handler key is
// returned, otherwise a failure of the page key.
HRESULT RegisterBoardExtension(const BoardExtension& extension, RegisterClassesFunction registerClasses);

// Removes the classes, the page key and the MediaSets key it leaves empty (failures here are not reported),
// then the handler key, whose failure is returned.
HRESULT UnregisterBoardExtension(const BoardExtension& extension, RegisterClassesFunction registerClasses);
