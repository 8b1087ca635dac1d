#pragma once
// The board control interfaces the pages call (ICodecBoardSettings, IRenderBoardSettings,
// ICaptureBoardSettings; IID = the property set's GUID, slot order fixed).

#include "Include/BoardSettings.h"
