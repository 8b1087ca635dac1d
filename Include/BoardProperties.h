#pragma once
// The three board control property sets, their property ids and the data size of each id.

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Guid.h"

inline constexpr GUID KSPROPSETID_CaptureBoard = {
    0xFDF9B861, 0xC2B6, 0x4014, {0xA6, 0x76, 0xF0, 0x1A, 0xB3, 0x61, 0xBE, 0x32}};
inline constexpr GUID KSPROPSETID_CodecBoard = {
    0x3FEBD34C, 0xDEA4, 0x4792, {0xA6, 0x0B, 0x28, 0xF9, 0x8D, 0xD9, 0x39, 0xBD}};
inline constexpr GUID KSPROPSETID_RenderBoard = {
    0x27E576FA, 0x29A9, 0x43C2, {0x95, 0x63, 0xAB, 0xEF, 0x38, 0xD7, 0xBF, 0xF9}};

// One numbering for all three sets.
enum : ULONG {
  KSPROPERTY_BOARD_ENCODERPARAMS = 0,   // tCaptureBoardParms, capture
  KSPROPERTY_BOARD_DECODERPARAMS = 1,   // tRenderBoardParms, render
  KSPROPERTY_BOARD_CODECPARAMS = 2,     // tCodecBoardParms, codec
  KSPROPERTY_BOARD_CHIPREGISTERS = 3,   // tChipRegisterBlock, all three
  KSPROPERTY_BOARD_VIDEOINMODE = 4,     // ULONG connector code, capture
  KSPROPERTY_BOARD_VIDEOOUTMODE = 4,    // ULONG connector code, render
  KSPROPERTY_BOARD_RAWFRAMEFORMAT = 5,  // tRawFrameFormat, codec
  KSPROPERTY_BOARD_QUEUESTATS = 6,      // tQueueStats, render
  KSPROPERTY_BOARD_I2C = 7,             // tI2CAccess, capture and render
  KSPROPERTY_BOARD_RESERVED = 8,        // 416 bytes without content
};

constexpr ULONG kBoardReservedPropertySize = 416;

// Every board property item declares this minimum request size (the KSPROPERTY header).
constexpr ULONG kBoardPropertyMinProperty = 24;

// Connector codes of id 4.
constexpr ULONG VIDEOIN_SVIDEO = 0;
constexpr ULONG VIDEOIN_COMPOSITE_1 = 1;
constexpr ULONG VIDEOIN_COMPOSITE_3 = 2;
constexpr ULONG VIDEOIN_COMPOSITE_6 = 3;
constexpr ULONG VIDEOOUT_SVIDEO = 0;
constexpr ULONG VIDEOOUT_COMPOSITE_A = 1;
constexpr ULONG VIDEOOUT_COMPOSITE_D = 2;
constexpr ULONG VIDEOCONNECTOR_HD_DIAGNOSTIC = 15;  // what a Get returns in board state 4
