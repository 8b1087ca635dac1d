/*
 * Counts each datagram first, then drops it by source address, then by size, and hands the rest to
 * reassembly, whose latest answer is kept for the caller.
 */
#include "Filters/Ostrelle/NetDatagramIntake.h"

NetDatagramIntake::NetDatagramIntake(int packetSize, BYTE videoMode, std::uint32_t senderAddress)
    : packetSize_(packetSize), senderAddress_(senderAddress), frames_(packetSize, videoMode) {}

eIntakeResult NetDatagramIntake::Accept(std::span<const BYTE> datagram, std::uint32_t fromAddress) {
  ++received_;
  if (fromAddress != senderAddress_) {
    ++dropped_;
    return eIntakeResult::NotFromSender;
  }
  if (datagram.empty() || packetSize_ <= 0 || datagram.size() > static_cast<std::size_t>(packetSize_)) {
    ++dropped_;
    return eIntakeResult::WrongSize;
  }
  last_ = frames_.Accept(datagram);
  // Only a refusal counts as a drop; an ignored datagram does not.
  if (last_ == eDatagramResult::Refused) ++dropped_;
  return eIntakeResult::Reassembled;
}
