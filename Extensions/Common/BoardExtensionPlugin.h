#pragma once
// A proxy extension plug-in: the property page and the interface handler it serves. Each plug-in defines
// kBoardExtensionPlugin; BoardExtensionPlugin.cpp, built into each plug-in, makes the class table and the
// registration entry points from it.

#include "Extensions/Common/BoardExtensionRegistration.h"

struct BoardExtensionPlugin {
  BoardExtension extension;
  LPCWSTR pageClassName;
  LPFNNewCOMObject createPage;
  LPCWSTR handlerClassName;
  LPFNNewCOMObject createHandler;
};

extern const BoardExtensionPlugin kBoardExtensionPlugin;
