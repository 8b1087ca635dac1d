#pragma once
// One of the transfer engine's three request queues (chip 0, chip 1, the two-chip functions) with its
// worker: a list of nodes that each name a pin (the worker serves the pin's oldest clone, so the clones keep
// the order), a semaphore that counts the nodes, and the enable event that the pin state changes open and
// close.

#include <atomic>

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"

namespace tressil {

struct tQueueNode {
  LIST_ENTRY link;
  PKSPIN pin;
};

struct RequestQueue {
  static constexpr LONG kSemaphoreLimit = 2048;

  PKTHREAD thread = nullptr;
  NTSTATUS exitStatus = STATUS_SUCCESS;
  std::atomic<bool> ended{false};
  std::atomic<bool> stop{false};
  SpinLock lock;
  LIST_ENTRY nodes{};
  KSEMAPHORE semaphore{};
  bool hasSemaphore = false;
  KEVENT enable{};
  bool hasEnable = false;
};

}  // namespace tressil
