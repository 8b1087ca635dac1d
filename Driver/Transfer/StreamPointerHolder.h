#pragma once
// Owns one kernel-streaming stream pointer (a pin's leading edge or a clone of it) or none.

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"
#include "Driver/Transfer/TransferRequest.h"

namespace tressil {

class StreamPointerHolder {
 public:
  // Context bytes of each clone: the transfer request.
  static constexpr ULONG kCloneContextSize = sizeof(tTransferRequest);

  StreamPointerHolder() = default;
  StreamPointerHolder(const StreamPointerHolder&) = delete;
  StreamPointerHolder& operator=(const StreamPointerHolder&) = delete;

  // The pin's leading edge stream pointer, locked.
  void FromLeadingEdge(PKSPIN pin);
  // A clone of source with no cancel callback and a context of one transfer request; empty when the clone
  // fails.
  void Clone(PKSSTREAM_POINTER source);
  // The pin's oldest clone; empty when the pin has none.
  void FirstClone(PKSPIN pin);
  // Deletes the held stream pointer (a clone's frame goes back to the class driver) and empties the holder.
  void Delete();
  // Forgets the held stream pointer without deleting it.
  void Reset();

  PKSSTREAM_POINTER Get() const { return pointer_; }
  bool Empty() const { return pointer_ == nullptr; }

 private:
  PKSSTREAM_POINTER pointer_ = nullptr;
  SpinLock lock_;
};

}  // namespace tressil
