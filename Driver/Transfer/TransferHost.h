#pragma once
// What the transfer engine needs of the device it belongs to: the chips, their restart after a failed
// transfer, their interrupts, and execution synchronized with the device's interrupt.

#include <functional>

#include "Driver/Board/CodecChip.h"

namespace tressil {

class TransferHost {
 public:
  virtual ~TransferHost() = default;
  virtual CodecChip& Chip(LONG index) = 0;
  virtual NTSTATUS RestartChips(ULONG modeWord) = 0;
  virtual void EnableInterruptsOfChips(ULONG modeWord) = 0;
  // Runs change synchronized with the device's interrupt (directly while none is connected).
  virtual void Synchronized(const std::function<void()>& change) = 0;
};

}  // namespace tressil
