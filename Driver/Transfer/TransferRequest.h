#pragma once
// The context of every clone stream pointer that a pin hands to the transfer engine: where the frame's data
// is, which chips serve it and how.

#include <cstddef>

#include "Driver/Base/KernelApi.h"

namespace tressil {

struct tTransferRequest {
  PVOID Data;          // system address of the frame buffer's data
  ULONG ModeWord;      // the pin's mode word: which chips serve the request and their functions
  ULONG KeepHeader;    // low byte nonzero: keep the 16-byte field header of a one-chip board-to-host sample
  ULONG Direction;     // 1 host to board, 2 board to host
  LONGLONG FrameTime;  // 100 ns per frame (per field for interlaced modes)
  ULONG FrameNumber;   // word 1 of a header that the engine builds for a decode input
  ULONG OutputBytes;   // bytes that a standard-definition decode delivers on the codec output
  UCHAR HeaderBytes[2][2];  // per chip: [0] becomes header byte 10, [1] bits 0-2 of byte 11 of a built header
  UCHAR RawTrailer;         // encode input: nonzero when the sample ends with a raw frame trailer
  PKEVENT DoneEvent;        // signalled when the request completes; null for none
};
static_assert(offsetof(tTransferRequest, ModeWord) == sizeof(PVOID));
static_assert(offsetof(tTransferRequest, FrameTime) % 8 == 0);
static_assert(offsetof(tTransferRequest, HeaderBytes) == offsetof(tTransferRequest, OutputBytes) + 4);

}  // namespace tressil
