#pragma once
// The reference GUIDs of the test driver's three filters (libztc_board_extension_test_driver.so).

#include "Platform/Com/Guid.h"

// {5C1A7E20-3B4D-4E6F-8A90-1B2C3D4E5F60}
inline constexpr GUID kBoardTestCaptureFilter = {
    0x5C1A7E20, 0x3B4D, 0x4E6F, {0x8A, 0x90, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};
// {5C1A7E21-3B4D-4E6F-8A90-1B2C3D4E5F60}
inline constexpr GUID kBoardTestCodecFilter = {
    0x5C1A7E21, 0x3B4D, 0x4E6F, {0x8A, 0x90, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};
// {5C1A7E22-3B4D-4E6F-8A90-1B2C3D4E5F60}
inline constexpr GUID kBoardTestRenderFilter = {
    0x5C1A7E22, 0x3B4D, 0x4E6F, {0x8A, 0x90, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};
