/*
 * Fetches, clones and deletes a stream pointer for its holder.
 */
#include "Driver/Transfer/StreamPointerHolder.h"

namespace tressil {

void StreamPointerHolder::FromLeadingEdge(PKSPIN pin) {
  pointer_ = pin == nullptr ? nullptr : KsPinGetLeadingEdgeStreamPointer(pin, KSSTREAM_POINTER_STATE_LOCKED);
}

void StreamPointerHolder::Clone(PKSSTREAM_POINTER source) {
  PKSSTREAM_POINTER clone = nullptr;
  if (source == nullptr || !NT_SUCCESS(KsStreamPointerClone(source, nullptr, kCloneContextSize, &clone))) {
    clone = nullptr;
  }
  pointer_ = clone;
}

void StreamPointerHolder::FirstClone(PKSPIN pin) {
  pointer_ = pin == nullptr ? nullptr : KsPinGetFirstCloneStreamPointer(pin);
}

// Only Delete takes the lock and gives the pointer back to the class driver. The three loading
// methods overwrite what is held, so call Delete or Reset before loading again.
void StreamPointerHolder::Delete() {
  SpinLockGuard guard(lock_);
  if (pointer_ != nullptr) KsStreamPointerDelete(pointer_);
  pointer_ = nullptr;
}

void StreamPointerHolder::Reset() {
  pointer_ = nullptr;
}

}  // namespace tressil
