#pragma once
// The transfer engine moves every compressed field and raw frame between the pins' frame buffers and the
// codec chips: a worker per chip and one for the two-chip functions take the queued requests in arrival
// order, claim a chip port slot and a bridge DMA channel, read or build the 16-byte field header, move the
// data by DMA (with a programmed-I/O tail for the codec functions), wait for the end of the transfer and hand
// the frame back with its time stamps.
//
// Every length that comes from a chip (header payload counts) or from the request (the decode output size)
// is checked against the frame buffer before anything is written there.

#include <atomic>

#include "Driver/Transfer/BridgeDma.h"
#include "Driver/Transfer/RequestQueue.h"
#include "Driver/Transfer/TransferHost.h"
#include "Driver/Transfer/TransferRequest.h"

namespace tressil {

class TransferEngine {
 public:
  static constexpr ULONG kQueueCount = 3;
  static constexpr ULONG kDualQueue = 2;
  static constexpr KPRIORITY kWorkerPriority = 31;
  static constexpr LONGLONG kTransferWait = -3000000;  // 300 ms
  static constexpr ULONG kHeaderBytes = 16;
  static constexpr ULONG kTailBytes = 320;
  static constexpr ULONG kTailWords = 80;
  static constexpr ULONG kHeaderSearchPolls = 12000;
  static constexpr ULONG kShortPolls = 40;
  static constexpr ULONG kPollMicroseconds = 25;
  static constexpr ULONG kFieldF0 = 0xFFFFFFF0;
  static constexpr ULONG kFieldF1 = 0xFFFFFFF1;
  static constexpr ULONG kEndOfStream = 0x200;
  static constexpr ULONG kCompletedOptions = 0x111;
  static constexpr ULONG kRawTrailerBytes = 6;

  TransferEngine();
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // 0 or 0xC0000001; what was made is left to Shutdown.
  NTSTATUS Initialize(const RegisterWindow* window0, const RegisterWindow* window1, PKSDEVICE device,
                      TransferHost* host);
  // hasInterrupt: disable the DMA and local interrupts first. Stops and waits for the workers.
  void Shutdown(bool hasInterrupt);
  // The DMA channel interrupts and the local interrupt input off, synchronized with the interrupt.
  void DisableInterrupts();

  // clone: the pin's clone that has just been filled (its mode word picks the queue). The pin's oldest clone
  // is not read here: it may be completing on a worker at this moment.
  bool QueueRequest(PKSPIN pin, PKSSTREAM_POINTER clone);
  void EnableQueue(ULONG modeWord);
  void DisableQueue(ULONG modeWord);
  void ResetSampleCounters(ULONG modeWord);
  void CompleteRequest(PKSPIN pin, bool success);

  BridgeDma& Dma() { return dma_; }
  // The worker's exit status once it has ended (0 while it runs).
  NTSTATUS WorkerExitStatus(ULONG queue) const { return queues_[queue].exitStatus; }
  bool WorkerEnded(ULONG queue) const { return queues_[queue].ended; }
  KPRIORITY WorkerPriority(ULONG queue) const;
  ULONG LastFieldId() const { return lastFieldId_; }

  static void SwapHeaderWords(PUCHAR bytes);

  // Time the workers spent on requests, and the part of it spent waiting for the chips and the DMA engine
  // (port and channel claims, header and tail polls, the transfer, chip restarts, idle capture); the rest is
  // the driver's own cost per request. Kept only while switched on (benchmarks): the bookkeeping reads the
  // thread's processor clock around every wait and poll.
  void MeasureServiceTimes(bool on) { measuring_ = on; }
  struct tServiceTimes {
    ULONGLONG requests = 0;
    ULONGLONG serveNanoseconds = 0;
    ULONGLONG waitNanoseconds = 0;
  };
  tServiceTimes ServiceTimes() const;

 private:
  struct tWorkerStart {
    TransferEngine* engine;
    LONG queue;  // 0, 1: the chip; 2: the two-chip queue
  };
  struct tLookasideEntry {
    PNPAGED_LOOKASIDE_LIST list;
    tQueueNode node;
  };

  static void WorkerEntry(PVOID context);
  // Serves one queue until it stops: a chip's own requests, or the two-chip queue's.
  void Worker(LONG queueIndex);
  // Waits for the next node and returns its pin's oldest clone; null for a wake-up without one. Sets *end
  // when the worker is to end (with the exit status stored).
  PKSSTREAM_POINTER NextRequest(RequestQueue& queue, PKSPIN& pin, bool& end);
  void ServeChipRequest(LONG chip, PKSPIN pin, PKSSTREAM_POINTER clone);
  void ServeDualRequest(PKSPIN pin, PKSSTREAM_POINTER clone);
  // After a failed two-chip transfer: boots both chips of a two-chip capture again and clears the failure
  // latch; false for other requests, a closed queue or a restart that fails.
  bool RecoverDualCapture(PKSSTREAM_POINTER clone);
  // Boots the mode word's chips again after a failure while their queue is open; false for a closed or
  // stopping queue or a restart that fails.
  bool RestartToRecover(RequestQueue& queue, ULONG modeWord);
  // Board to host and host to board parts of a one-chip request: false fails it. *dma: whether a DMA part
  // follows (else the request is done).
  bool PrepareBoardToHost(ULONG channel, LONG chip, ULONG function, PKSSTREAM_POINTER clone, bool& dma,
                          ULONG& headerMissing);
  bool PrepareHostToBoard(ULONG channel, LONG chip, ULONG function, PKSSTREAM_POINTER clone);
  bool PrepareDualBoardToHost(ULONG function, PKSSTREAM_POINTER clone);
  bool PrepareDualHostToBoard(PKSSTREAM_POINTER clone);
  bool WaitForTransfer(ULONG count, const ULONG* channels);
  void IdleCapture(RequestQueue& queue, ULONG modeWord, LONGLONG frameTime);

  bool ReadFieldHeader(ULONG channel, ULONG* words);
  bool ReadFifoTail(ULONG channel, PUCHAR destination, ULONG words);
  bool WriteHeaderToChip(ULONG channel, const ULONG* words);
  void FlushChipOutput(LONG chip);
  RequestQueue* QueueOf(ULONG modeWord);
  void StopWorker(RequestQueue& queue);
  // Waits of the request being served, charged to the worker's wait time.
  class PollWait;
  class WaitCharge;
  void ChargeRequest(LONGLONG startTicks);

  RequestQueue queues_[kQueueCount];
  tWorkerStart starts_[kQueueCount];
  NPAGED_LOOKASIDE_LIST lookaside_{};
  bool hasLookaside_ = false;
  BridgeDma dma_;
  TransferHost* host_ = nullptr;
  PKSDEVICE device_ = nullptr;
  std::atomic<ULONGLONG> sampleCounters_[2] = {0, 0};
  std::atomic<ULONG> lastFieldId_{0};
  std::atomic<bool> dualFailureLatch_{false};
  // Per chip: its field header did not come, so it boots again before its next board-to-host request.
  std::atomic<bool> restartPending_[2] = {false, false};
  std::atomic<bool> measuring_{false};
  std::atomic<ULONGLONG> servedRequests_{0};
  std::atomic<ULONGLONG> serveTicks_{0};
  std::atomic<ULONGLONG> waitTicks_{0};
};

}  // namespace tressil
