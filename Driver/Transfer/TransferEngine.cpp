/*
 * Moves stream samples between frame buffers and the two codec chips, with one worker thread for
 * each chip's queue and one for requests that use both chips. QueueRequest admits a pin's clone;
 * the worker takes the pin's oldest clone, claims a codec port and then a DMA channel, works out
 * offset and length, runs the chain and hands the clone back through CompleteRequest. Some
 * functions move their last bytes by FIFO reads instead of DMA. Two flags carry a failure over to
 * later requests: restartPending_ per chip and dualFailureLatch_ for the two-chip queue. Shutdown
 * ends the workers before it takes down the DMA side they use.
 */
#include "Driver/Transfer/TransferEngine.h"

#include <time.h>

#include <cstring>

#include "Driver/Base/PollTimer.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {
namespace {

constexpr ULONG kLookasideTag = ztc::kernel::PoolTag("VRD2");
constexpr USHORT kLookasideDepth = 2048;
constexpr LONGLONG kShortestIdleStep = 10000;  // 1 ms, for a request without a frame time

ULONG LoadBe32(const UCHAR* at) {
  return static_cast<ULONG>(at[0]) << 24 | static_cast<ULONG>(at[1]) << 16 | static_cast<ULONG>(at[2]) << 8 |
         at[3];
}

void StoreBe32(PUCHAR at, ULONG value) {
  at[0] = static_cast<UCHAR>(value >> 24);
  at[1] = static_cast<UCHAR>(value >> 16);
  at[2] = static_cast<UCHAR>(value >> 8);
  at[3] = static_cast<UCHAR>(value);
}

bool IsFieldWord(ULONG word) {
  return word == TransferEngine::kFieldF0 || word == TransferEngine::kFieldF1;
}

// The request lives in the clone's context, so this reference dies when CompleteRequest deletes
// the clone. Callers copy what they still need before that point.
tTransferRequest& RequestOf(PKSSTREAM_POINTER clone) {
  return *static_cast<tTransferRequest*>(clone->Context);
}

PUCHAR DataOf(PKSSTREAM_POINTER clone) {
  return static_cast<PUCHAR>(RequestOf(clone).Data);
}

// Bytes of the frame buffer behind the request.
ULONGLONG FrameBytes(PKSSTREAM_POINTER clone) {
  return clone->StreamHeader->FrameExtent;
}

// Processor time of the worker thread (nanoseconds) spent waiting by the request it serves. Processor time
// leaves out the time the worker is blocked, also on the simulated chip's locks while its firmware encodes;
// what remains outside the waits is the driver's own cost.
thread_local LONGLONG requestWaitTicks = 0;

LONGLONG Now() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

// Charges the scope's duration to the request's wait time (when the engine measures).
class TransferEngine::WaitCharge {
 public:
  // on_ must stay declared before start_: members are initialized in declaration order, and start_
  // reads on_. Keeping the flag in the object also makes both ends of the scope agree on whether
  // to measure.
  explicit WaitCharge(const TransferEngine& engine) : on_(engine.measuring_), start_(on_ ? Now() : 0) {}
  ~WaitCharge() {
    if (on_) requestWaitTicks += Now() - start_;
  }
  WaitCharge(const WaitCharge&) = delete;
  WaitCharge& operator=(const WaitCharge&) = delete;

 private:
  bool on_;
  LONGLONG start_;
};

// FIFO polls of one search: the time from a poll that finds nothing to the next one that finds its words
// (or to the end of the search) is waiting for the chip (when the engine measures).
class TransferEngine::PollWait {
 public:
  explicit PollWait(const TransferEngine& engine) : on_(engine.measuring_) {}
  ~PollWait() {
    if (waiting_) requestWaitTicks += Now() - since_;
  }
  PollWait(const PollWait&) = delete;
  PollWait& operator=(const PollWait&) = delete;

  // Polls that come back empty at 10 and 20 followed by a hit at 30 charge 20: since_ keeps the
  // start of the first empty poll, and the successful read itself is not counted as waiting. A
  // search that ends empty is charged by the destructor.
  bool Read(CodecChip& chip, LONG slot, ULONG* words, ULONG n) {
    if (!on_) return chip.ReadFifo(slot, words, n);
    const LONGLONG start = Now();
    const bool read = chip.ReadFifo(slot, words, n);
    if (read && waiting_) requestWaitTicks += start - since_;
    if (!read && !waiting_) since_ = start;
    waiting_ = !read;
    return read;
  }

 private:
  bool on_;
  bool waiting_ = false;
  LONGLONG since_ = 0;
};

// The serve time includes the waits, so the driver's own cost is serveTicks_ minus waitTicks_. It
// must run after the serving method has returned, when the scoped charges have been added to
// requestWaitTicks.
void TransferEngine::ChargeRequest(LONGLONG startTicks) {
  if (!measuring_) return;
  ++servedRequests_;
  serveTicks_ += static_cast<ULONGLONG>(Now() - startTicks);
  waitTicks_ += static_cast<ULONGLONG>(requestWaitTicks);
}

TransferEngine::tServiceTimes TransferEngine::ServiceTimes() const {
  tServiceTimes times;
  times.requests = servedRequests_;
  times.serveNanoseconds = serveTicks_;
  times.waitNanoseconds = waitTicks_;
  return times;
}

// The list heads are set up here rather than in Initialize because the destructor runs Shutdown,
// which walks the lists even if Initialize was never called. The starts_ entries are handed to the
// threads by address, so the engine must not move while the workers run.
TransferEngine::TransferEngine() {
  for (ULONG q = 0; q < kQueueCount; ++q) {
    InitializeListHead(&queues_[q].nodes);
    starts_[q] = tWorkerStart{this, static_cast<LONG>(q)};
  }
}

TransferEngine::~TransferEngine() {
  Shutdown(false);
}

// On failure, what was already made stays in place and is released by Shutdown, which the
// destructor also calls. The semaphores, events and lookaside list are made before the arguments
// are checked.
NTSTATUS TransferEngine::Initialize(const RegisterWindow* window0, const RegisterWindow* window1,
                                    PKSDEVICE device, TransferHost* host) {
  for (ULONG q = 0; q < kQueueCount; ++q) {
    RequestQueue& queue = queues_[q];
    KeInitializeSemaphore(&queue.semaphore, 0, RequestQueue::kSemaphoreLimit);
    queue.hasSemaphore = true;
    // Notification events stay set until cleared, so one EnableQueue admits a whole run of
    // requests. The single-chip queues start open; the two-chip queue admits nothing until
    // EnableQueue opens it.
    KeInitializeEvent(&queue.enable, NotificationEvent, q == kDualQueue ? FALSE : TRUE);
    queue.hasEnable = true;
  }
  ExInitializeNPagedLookasideList(&lookaside_, nullptr, nullptr, 0, sizeof(tLookasideEntry), kLookasideTag,
                                  kLookasideDepth);
  hasLookaside_ = true;
  if (window0 == nullptr || device == nullptr || host == nullptr) return STATUS_UNSUCCESSFUL;
  host_ = host;
  device_ = device;
  if (!NT_SUCCESS(dma_.Initialize(window0, window1, device, host))) return STATUS_UNSUCCESSFUL;
  sampleCounters_[0] = 0;
  sampleCounters_[1] = 0;
  for (ULONG q : {kDualQueue, 0u, 1u}) {
    RequestQueue& queue = queues_[q];
    // Cleared before the thread exists, because the worker reads stop as soon as it first wakes.
    queue.stop = false;
    queue.ended = false;
    HANDLE handle = nullptr;
    if (!NT_SUCCESS(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, &WorkerEntry,
                                         &starts_[q]))) {
      return STATUS_UNSUCCESSFUL;
    }
    PVOID thread = nullptr;
    // The reference to the thread object outlives the handle closed below; StopWorker waits on the
    // object and then drops the reference.
    const NTSTATUS status =
        ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, PsThreadType, KernelMode, &thread, nullptr);
    ZwClose(handle);
    if (!NT_SUCCESS(status)) return STATUS_UNSUCCESSFUL;
    queue.thread = static_cast<PKTHREAD>(thread);
  }
  return STATUS_SUCCESS;
}

void TransferEngine::DisableInterrupts() {
  dma_.DisableChannelInterrupt(0);
  dma_.DisableChannelInterrupt(1);
  dma_.DisableChannelInterrupt(BridgeDma::kLocalInterrupt);
}

// Waits without a timeout for the worker to finish the request in hand and leave its loop.
void TransferEngine::StopWorker(RequestQueue& queue) {
  if (queue.thread == nullptr) return;
  // Set before the semaphore is released: the worker tests stop right after waking, and in the
  // other order it could see false and go back to waiting with no further count to wake it.
  queue.stop = true;
  if (queue.hasSemaphore) KeReleaseSemaphore(&queue.semaphore, 0, 1, FALSE);
  KeWaitForSingleObject(queue.thread, Executive, KernelMode, FALSE, nullptr);
  ObDereferenceObject(queue.thread);
  queue.thread = nullptr;
}

// The order matters. The workers use the DMA channels and the lookaside list, so they end first;
// the leftover nodes go back to the list before it is deleted. hasInterrupt tells whether the
// interrupt enables are to be turned off as well.
void TransferEngine::Shutdown(bool hasInterrupt) {
  if (hasInterrupt) DisableInterrupts();
  for (ULONG q : {kDualQueue, 0u, 1u}) StopWorker(queues_[q]);
  // Nodes still queued are not served; their clones stay with the pins.
  for (RequestQueue& queue : queues_) {
    // The list is emptied without its lock, as the workers are gone by now. Callers must have
    // stopped queueing before Shutdown.
    while (!IsListEmpty(&queue.nodes)) {
      PLIST_ENTRY link = RemoveHeadList(&queue.nodes);
      ExFreeToNPagedLookasideList(&lookaside_, CONTAINING_RECORD(link, tLookasideEntry, node.link));
    }
  }
  dma_.Shutdown();
  if (hasLookaside_) {
    ExDeleteNPagedLookasideList(&lookaside_);
    hasLookaside_ = false;
  }
  host_ = nullptr;
  device_ = nullptr;
}

KPRIORITY TransferEngine::WorkerPriority(ULONG queue) const {
  return queues_[queue].thread == nullptr ? 0 : KeQueryPriorityThread(queues_[queue].thread);
}

// Two chips named in the mode word select the two-chip queue, one chip selects its own queue, and
// no chip gives null, which callers treat as nothing to do or as a refusal.
RequestQueue* TransferEngine::QueueOf(ULONG modeWord) {
  switch (ChipCount(modeWord)) {
    case 2:
      return &queues_[kDualQueue];
    case 1:
      return &queues_[ChipNamed(modeWord, 0) ? 0 : 1];
    default:
      return nullptr;
  }
}

// False means nothing was queued and the clone is still the caller's to deal with. The clone is
// used here only to pick the queue: the node stores just the pin, and the worker looks the clone
// up again.
bool TransferEngine::QueueRequest(PKSPIN pin, PKSSTREAM_POINTER clone) {
  if (pin == nullptr || clone == nullptr || !hasLookaside_) return false;
  RequestQueue* queue = QueueOf(RequestOf(clone).ModeWord);
  if (queue == nullptr || !queue->hasSemaphore || KeReadStateEvent(&queue->enable) == 0) return false;
  // KeReleaseSemaphore raises an exception when a release would pass the limit, so a queue that
  // already counts 2048 nodes refuses the request instead.
  if (KeReadStateSemaphore(&queue->semaphore) >= RequestQueue::kSemaphoreLimit) return false;
  auto* entry = static_cast<tLookasideEntry*>(ExAllocateFromNPagedLookasideList(&lookaside_));
  if (entry == nullptr) return false;
  entry->list = &lookaside_;
  entry->node.pin = pin;
  queue->lock.Lock();
  InsertTailList(&queue->nodes, &entry->node.link);
  queue->lock.Unlock();
  // Released only after the node is linked, so that a worker woken by this count finds it in the
  // list.
  KeReleaseSemaphore(&queue->semaphore, 0, 1, FALSE);
  return true;
}

void TransferEngine::EnableQueue(ULONG modeWord) {
  RequestQueue* queue = QueueOf(modeWord);
  if (queue == nullptr || !queue->hasEnable) return;
  // The failure flags are cleared before the event opens the queue, so the first request admitted
  // afterwards is not failed or delayed by an error from the previous run.
  if (queue == &queues_[kDualQueue]) dualFailureLatch_ = false;
  // The pin booted its chips on its way to run.
  if (queue != &queues_[kDualQueue]) restartPending_[queue - queues_] = false;
  KeSetEvent(&queue->enable, 0, FALSE);
}

// Only stops new requests from being admitted. Nodes already queued are still served, and the
// recovery paths stop restarting chips for them.
void TransferEngine::DisableQueue(ULONG modeWord) {
  RequestQueue* queue = QueueOf(modeWord);
  if (queue != nullptr && queue->hasEnable) KeClearEvent(&queue->enable);
}

void TransferEngine::ResetSampleCounters(ULONG modeWord) {
  for (ULONG c = 0; c < 2; ++c) {
    if (ChipNamed(modeWord, c)) sampleCounters_[c] = 0;
  }
}

// Ends the pin's oldest clone, which is the one its worker is serving. The worker calls this
// exactly once for each request, on success or failure, and must not touch the clone or its
// request afterwards.
void TransferEngine::CompleteRequest(PKSPIN pin, bool success) {
  PKSSTREAM_POINTER clone = KsPinGetFirstCloneStreamPointer(pin);
  if (clone == nullptr) return;
  const tTransferRequest& request = RequestOf(clone);
  PKSSTREAM_HEADER header = clone->StreamHeader;
  if (request.Direction == kDirectionBoardToHost) {
    for (ULONG c = 0; c < 2; ++c) {
      if (!ChipNamed(request.ModeWord, c)) continue;
      // The counter advances for failed samples too, so a failure leaves a gap instead of shifting
      // later times. With a FrameTime of 400000, the third completion since a reset gets 800000.
      // For a two-chip request both counters advance and chip 1's value, written last, is the one
      // that stays.
      header->PresentationTime.Time = request.FrameTime * static_cast<LONGLONG>(sampleCounters_[c]++);
    }
    header->PresentationTime.Numerator = 1;
    header->PresentationTime.Denominator = 1;
    if (success) {
      header->Duration = request.FrameTime;
    } else {
      header->Duration = 0;
      header->DataUsed = 0;
      dualFailureLatch_ = true;
    }
    header->OptionsFlags = kCompletedOptions;
  } else if (request.Direction == kDirectionHostToBoard) {
    // Two-chip writes and single-chip render requests turn the pin's gate input on and ask for
    // processing again, whether or not the transfer succeeded. Other single-chip writes leave the
    // gate alone.
    bool reopen = ChipCount(request.ModeWord) == 2;
    for (ULONG c = 0; c < 2; ++c) {
      const ULONG f = FunctionOfChip(request.ModeWord, c);
      if (ChipNamed(request.ModeWord, c) && (f == kFunctionRenderNtsc || f == kFunctionRenderPal))
        reopen = true;
    }
    if (reopen) {
      if (PKSGATE gate = KsPinGetAndGate(pin)) KsGateTurnInputOn(gate);
      KsPinAttemptProcessing(pin, TRUE);
    }
  }
  // The event pointer is read from the clone's context, so this must come before the delete. A
  // thread waiting on the event may therefore run while the clone still exists.
  if (request.DoneEvent != nullptr) KeSetEvent(request.DoneEvent, 0, FALSE);
  KsStreamPointerDelete(clone);
}

// Reverses the bytes within each of the four header words, so 11 22 33 44 becomes 44 33 22 11.
// Headers are read from the chip as little-endian host words; after the swap they sit in the
// buffer in the big-endian order that LoadBe32 expects.
void TransferEngine::SwapHeaderWords(PUCHAR bytes) {
  for (int w = 0; w < 4; ++w) {
    PUCHAR at = bytes + 4 * w;
    UCHAR keep = at[0];
    at[0] = at[3];
    at[3] = keep;
    keep = at[1];
    at[1] = at[2];
    at[2] = keep;
  }
}

void TransferEngine::WorkerEntry(PVOID context) {
  // The start argument names the queue: the thread object may not be stored yet when the worker starts.
  auto* start = static_cast<tWorkerStart*>(context);
  KeSetPriorityThread(KeGetCurrentThread(), kWorkerPriority);
  start->engine->Worker(start->queue);
}

// There are three outcomes: a clone to serve, null with end set when the worker must leave, and
// null with end clear when this wake-up has nothing to serve because the list is empty or the pin
// has no clone.
PKSSTREAM_POINTER TransferEngine::NextRequest(RequestQueue& queue, PKSPIN& pin, bool& end) {
  end = false;
  if (!queue.hasSemaphore) {
    queue.exitStatus = STATUS_UNSUCCESSFUL;
    queue.ended = true;
    end = true;
    return nullptr;
  }
  KeWaitForSingleObject(&queue.semaphore, Executive, KernelMode, FALSE, nullptr);
  // Tested before a node is taken, so whatever is still queued at a stop stays in the list for
  // Shutdown to free.
  if (queue.stop) {
    queue.exitStatus = STATUS_SUCCESS;
    queue.ended = true;
    end = true;
    return nullptr;
  }
  queue.lock.Lock();
  if (IsListEmpty(&queue.nodes)) {
    queue.lock.Unlock();
    return nullptr;
  }
  PLIST_ENTRY link = RemoveHeadList(&queue.nodes);
  queue.lock.Unlock();
  auto* entry = CONTAINING_RECORD(link, tLookasideEntry, node.link);
  // Copied out first, since the entry goes back to the lookaside list on the next line.
  pin = entry->node.pin;
  ExFreeToNPagedLookasideList(entry->list, entry);
  PKSSTREAM_POINTER clone = KsPinGetFirstCloneStreamPointer(pin);
  if (clone == nullptr) return nullptr;
  // The wait above has already consumed this node's count, so a zero count on a closed queue means
  // no further request is waiting behind this one.
  if (KeReadStateEvent(&queue.enable) == 0 && KeReadStateSemaphore(&queue.semaphore) == 0) {
    clone->StreamHeader->OptionsFlags |= kEndOfStream;
  }
  return clone;
}

void TransferEngine::Worker(LONG queueIndex) {
  RequestQueue& queue = queues_[queueIndex];
  for (;;) {
    PKSPIN pin = nullptr;
    bool end = false;
    PKSSTREAM_POINTER clone = NextRequest(queue, pin, end);
    if (end) return;
    if (clone == nullptr) continue;
    const LONGLONG start = measuring_ ? Now() : 0;
    // Reset for each request, because the wait scopes only ever add to it.
    requestWaitTicks = 0;
    if (queueIndex == static_cast<LONG>(kDualQueue)) {
      ServeDualRequest(pin, clone);
    } else {
      ServeChipRequest(queueIndex, pin, clone);
    }
    ChargeRequest(start);
  }
}

// Returns false on timeout, which leaves stopping the channels to the caller. With two channels
// the wait succeeds only when both are done; if just one finishes in time, the result is still
// false.
bool TransferEngine::WaitForTransfer(ULONG count, const ULONG* channels) {
  WaitCharge charge(*this);
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kTransferWait;
  if (count == 1) {
    return KeWaitForSingleObject(dma_.DoneEvent(channels[0]), Executive, KernelMode, FALSE, &timeout) ==
           STATUS_SUCCESS;
  }
  PVOID objects[2] = {dma_.DoneEvent(channels[0]), dma_.DoneEvent(channels[1])};
  KWAIT_BLOCK blocks[2];
  return KeWaitForMultipleObjects(2, objects, WaitAll, Executive, KernelMode, FALSE, &timeout, blocks) ==
         STATUS_WAIT_0;
}

// Boots the chips named in the mode word and turns their interrupts on again. False covers both a
// closing queue and a failed restart; a caller that has to tell them apart reads the enable event
// again.
bool TransferEngine::RestartToRecover(RequestQueue& queue, ULONG modeWord) {
  // A closing queue drains at once; its pin boots the chips again on its way through pause.
  if (KeReadStateEvent(&queue.enable) == 0 || queue.stop) return false;
  WaitCharge charge(*this);
  if (!NT_SUCCESS(host_->RestartChips(modeWord))) return false;
  host_->EnableInterruptsOfChips(modeWord);
  return true;
}

void TransferEngine::ServeChipRequest(LONG chip, PKSPIN pin, PKSSTREAM_POINTER clone) {
  tTransferRequest& request = RequestOf(clone);
  CodecChip& codec = host_->Chip(chip);
  // A capture chip whose field header did not come has stopped coding: it boots again before its next
  // request and the capture goes on. A restart that fails fails the request and is tried again at the next.
  if (restartPending_[chip]) {
    if (RestartToRecover(queues_[chip], request.ModeWord)) {
      restartPending_[chip] = false;
    } else if (KeReadStateEvent(&queues_[chip].enable) != 0) {
      CompleteRequest(pin, false);
      return;
    }
  }
  LONG slot = 0;
  LONG acquired = 0;
  {
    WaitCharge charge(*this);
    // The port comes first because the channel is routed to the slot it returns. The charge covers
    // both claims, as either may have to wait.
    slot = codec.AcquireDmaPort(request.Direction);
    if (slot >= 0) acquired = dma_.AcquireChannel(chip, slot);
  }
  if (slot < 0) {
    CompleteRequest(pin, false);
    return;
  }
  // The error codes of AcquireChannel, such as 0xC0000001, are negative as a LONG, so one sign
  // test separates them from channels 0 and 1.
  if (acquired < 0) {
    CompleteRequest(pin, false);
    codec.ReleaseDmaPort(slot);
    return;
  }
  const auto channel = static_cast<ULONG>(acquired);
  BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  transfer.chip = chip;
  transfer.slot = slot;
  transfer.pin = pin;
  // These values are copied because the clone, and the request in it, is gone once CompleteRequest
  // has run, while the mode word is still needed after that on the failure path.
  const ULONG function = FunctionOfChip(request.ModeWord, static_cast<ULONG>(chip));
  const ULONG modeWord = request.ModeWord;
  const ULONG direction = request.Direction;
  const LONGLONG frameTime = request.FrameTime;

  // The prepare step clears dma when it has already fetched the whole payload through the FIFO. A
  // direction that is neither of the two leaves ok false and fails the request.
  bool dma = true;
  bool ok = false;
  bool headerMissing = false;
  if (direction == kDirectionBoardToHost) {
    ULONG missing = 0;
    ok = PrepareBoardToHost(channel, chip, function, clone, dma, missing);
    headerMissing = missing != 0;
  } else if (direction == kDirectionHostToBoard) {
    ok = PrepareHostToBoard(channel, chip, function, clone);
  }
  // No chain has been started yet, so there is nothing to abort; the channel and port are simply
  // given back.
  if (!ok) {
    CompleteRequest(pin, false);
    dma_.ReleaseChannel(channel);
    codec.ReleaseDmaPort(slot);
    // A capture recovers (above); the codec's encode closes its queue until its pin runs again.
    if (headerMissing) {
      if (function == kFunctionCaptureNtsc || function == kFunctionCapturePal)
        restartPending_[chip] = true;
      else
        DisableQueue(modeWord);
    }
    return;
  }
  bool success = true;
  if (dma) {
    // The DMA part ends here and the FIFO tail begins. For a decode of N output bytes this is N -
    // kTailBytes.
    const ULONG tailAt = transfer.offset + transfer.length;
    codec.OpenPortSlot(slot);
    dma_.StartChain(channel);
    // On a timeout the port slot closes before the channel is aborted. A stalled write also
    // restarts the chip at once.
    if (!WaitForTransfer(1, &channel)) {
      codec.ClosePortSlot(slot);
      dma_.AbortIfRunning(channel);
      success = false;
      if (direction == kDirectionHostToBoard) {
        WaitCharge charge(*this);
        host_->RestartChips(modeWord);
        host_->EnableInterruptsOfChips(modeWord);
      }
    } else {
      codec.ClosePortSlot(slot);
      // A tail that comes short would leave stale bytes at the end of a sample reported whole.
      if (direction == kDirectionBoardToHost &&
          (function == kFunctionEncodeRaw || function == kFunctionDecodeSd)) {
        success = ReadFifoTail(channel, DataOf(clone) + tailAt, kTailWords);
      }
    }
    if (success && direction == kDirectionBoardToHost &&
        (function == kFunctionCaptureNtsc || function == kFunctionCapturePal)) {
      IdleCapture(queues_[chip], modeWord, frameTime);
    }
  }
  CompleteRequest(pin, success);
  codec.ReleaseDmaPort(slot);
  dma_.ReleaseChannel(channel);
}

// Fills in the channel's offset and length and the sample's DataUsed. headerMissing is set only
// when no field header arrived, so that the caller can tell a silent chip from a sample that does
// not fit.
bool TransferEngine::PrepareBoardToHost(ULONG channel, LONG chip, ULONG function, PKSSTREAM_POINTER clone,
                                        bool& dma, ULONG& headerMissing) {
  (void)chip;
  tTransferRequest& request = RequestOf(clone);
  PKSSTREAM_HEADER header = clone->StreamHeader;
  BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  const ULONGLONG frame = FrameBytes(clone);
  PUCHAR data = DataOf(clone);
  dma = true;
  if (function == kFunctionDecodeSd) {
    // The output size comes from user mode: it must hold the programmed-I/O tail and fit the frame.
    const ULONG bytes = request.OutputBytes;
    if (bytes < kTailBytes || bytes > frame) return false;
    header->DataUsed = bytes;
    transfer.offset = 0;
    transfer.length = bytes - kTailBytes;
    // Decoder output has no field header here, so the parity comes from the last field sent to the
    // chip, recorded by PrepareHostToBoard.
    header->TypeSpecificFlags |= lastFieldId_;
    return true;
  }
  if (frame < kHeaderBytes || data == nullptr) return false;
  ULONG words[4] = {};
  if (!ReadFieldHeader(channel, words)) {
    headerMissing = 1;
    return false;
  }
  std::memcpy(data, words, kHeaderBytes);
  header->TypeSpecificFlags = words[0] == kFieldF0 ? 1 : 2;
  // The fourth header word counts 32-bit words. The 64-bit product keeps a huge count from
  // wrapping: 0x40000000 words gives 4 GB, which the frame check rejects, where 32-bit arithmetic
  // would give 0.
  const ULONGLONG payload = 4ULL * words[3];
  const bool keep = (request.KeepHeader & 0xFF) != 0;
  // Without KeepHeader the payload lands at offset 0, over the header just copied there; with it,
  // the payload follows the 16 header bytes.
  const ULONG offset = keep ? kHeaderBytes : 0;
  // The payload count comes from the chip: nothing may land past the frame buffer.
  if (offset + payload > frame) return false;
  if (keep) SwapHeaderWords(data);
  header->DataUsed = static_cast<ULONG>(payload + offset);
  transfer.offset = offset;
  transfer.length = static_cast<ULONG>(payload);
  if (function == kFunctionEncodeRaw) {
    // Above this limit at least 4 bytes are left for DMA once the tail is held back, so the chain
    // is not empty. A smaller payload comes entirely through the FIFO.
    if (payload > kTailBytes + 3) {
      transfer.length = static_cast<ULONG>(payload - kTailBytes);
    } else {
      // A payload that does not come whole fails the request rather than leave stale bytes in the sample.
      dma = false;
      if (!ReadFifoTail(channel, data + offset, static_cast<ULONG>(payload / 4))) return false;
    }
  }
  return true;
}

// Checks the sample and sets the part to be sent by DMA. DataUsed is tested against the frame's
// size before the data is read, since the trailer and header are found from it.
bool TransferEngine::PrepareHostToBoard(ULONG channel, LONG chip, ULONG function, PKSSTREAM_POINTER clone) {
  tTransferRequest& request = RequestOf(clone);
  PKSSTREAM_HEADER header = clone->StreamHeader;
  BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  const ULONG used = header->DataUsed;
  PUCHAR data = DataOf(clone);
  if (used == 0 || used > FrameBytes(clone) || data == nullptr) return false;
  transfer.offset = 0;
  if (function == kFunctionEncodeRaw) {
    // A plain YUY2 frame has no trailer: all of it is pixels, at the size the chip was booted with.
    if (request.RawTrailer == 0) {
      transfer.length = used;
      return true;
    }
    if (used < kRawTrailerBytes) return false;
    const PUCHAR trailer = data + used - kRawTrailerBytes;
    // The top bit of byte 4 means the frame size is not to be changed; the trailer is still cut
    // off. The sizes are big-endian pairs, so 02 D0 reads as 720.
    if ((trailer[4] & 0x80) == 0) {
      host_->Chip(chip).SetRawFrameSize(static_cast<ULONG>(trailer[0]) << 8 | trailer[1],
                                        static_cast<ULONG>(trailer[2]) << 8 | trailer[3],
                                        static_cast<ULONG>(trailer[4]) << 8 | trailer[5]);
    }
    transfer.length = used - kRawTrailerBytes;
    return true;
  }
  if (used < kHeaderBytes) return false;
  UCHAR copy[kHeaderBytes];
  std::memcpy(copy, data, kHeaderBytes);
  const ULONG word0 = LoadBe32(copy);
  // A sample that starts with a field word already has its header and is sent as it is. Otherwise
  // a header is built and written through the FIFO before the DMA starts, so that it reaches the
  // chip ahead of the data.
  if (IsFieldWord(word0)) {
    if (function == kFunctionDecodeSd && copy[9] != 4) {
      // Remembered for the decoded picture's flags: 1 for kFieldF0 and 2 for kFieldF1, the same
      // values that captured samples get.
      lastFieldId_ = word0 == kFieldF1 ? 2 : 1;
      FlushChipOutput(chip);
    }
  } else {
    UCHAR built[kHeaderBytes];
    StoreBe32(built, (header->TypeSpecificFlags & 1) != 0 ? kFieldF0 : kFieldF1);
    StoreBe32(built + 4, request.FrameNumber);
    built[8] = 2;
    built[9] = copy[9];
    built[10] = request.HeaderBytes[chip][0];
    // The upper five bits stay and the request supplies the lower three: 0xAB with a request byte
    // of 0x05 gives 0xA8 | 0x05 = 0xAD.
    built[11] = static_cast<UCHAR>((copy[11] & 0xF8) | (request.HeaderBytes[chip][1] & 0x07));
    StoreBe32(built + 12, used);
    ULONG words[4];
    for (int w = 0; w < 4; ++w) words[w] = LoadBe32(built + 4 * w);
    if (!WriteHeaderToChip(channel, words)) return false;
  }
  transfer.length = used;
  return true;
}

// A failed transfer may leave the two chips' output queues out of step, so that the chroma and luma halves
// of later samples would not belong together: the latch fails the two-chip requests from then on. A
// two-chip capture recovers at its next request: both chips boot again, which starts their queues afresh
// and in step, and the capture goes on. Other two-chip functions stay failed until their pin runs again.
bool TransferEngine::RecoverDualCapture(PKSSTREAM_POINTER clone) {
  const tTransferRequest& request = RequestOf(clone);
  const ULONG function = FunctionOfChip(request.ModeWord, 0);
  if (request.Direction != kDirectionBoardToHost ||
      (function != kFunctionCapture1080 && function != kFunctionCapture720 &&
       function != kFunctionCapture1080At25)) {
    return false;
  }
  // The latch is cleared only after the restart worked, so after a failed one the next request
  // tries again.
  if (!RestartToRecover(queues_[kDualQueue], request.ModeWord)) return false;
  dualFailureLatch_ = false;
  return true;
}

// Claims both ports and both channels or fails the request, giving back whatever it already held.
// Chip c is paired with channel c, unlike in ServeChipRequest, where either channel may serve a
// chip.
void TransferEngine::ServeDualRequest(PKSPIN pin, PKSSTREAM_POINTER clone) {
  if (dualFailureLatch_ && !RecoverDualCapture(clone)) {
    CompleteRequest(pin, false);
    return;
  }
  tTransferRequest& request = RequestOf(clone);
  CodecChip& chip0 = host_->Chip(0);
  CodecChip& chip1 = host_->Chip(1);
  const LONG slot0 = chip0.AcquireDmaPort(request.Direction);
  if (slot0 < 0) {
    CompleteRequest(pin, false);
    return;
  }
  const LONG slot1 = chip1.AcquireDmaPort(request.Direction);
  if (slot1 < 0) {
    chip0.ReleaseDmaPort(slot0);
    CompleteRequest(pin, false);
    return;
  }
  const LONG slots[2] = {slot0, slot1};
  if (!NT_SUCCESS(dma_.AcquireBothChannels(slots))) {
    CompleteRequest(pin, false);
    chip0.ReleaseDmaPort(slot0);
    chip1.ReleaseDmaPort(slot1);
    return;
  }
  for (ULONG c = 0; c < 2; ++c) {
    BridgeDma::tChannelTransfer& transfer = dma_.Transfer(c);
    transfer.chip = static_cast<LONG>(c);
    transfer.slot = slots[c];
    transfer.pin = pin;
  }
  // Chip 0's function stands for the pair; chip 1's is not looked at here.
  const ULONG function = FunctionOfChip(request.ModeWord, 0);
  const ULONG direction = request.Direction;
  bool ok = false;
  if (direction == kDirectionBoardToHost)
    ok = PrepareDualBoardToHost(function, clone);
  else if (direction == kDirectionHostToBoard)
    ok = PrepareDualHostToBoard(clone);
  bool success = false;
  if (ok) {
    // Both slots are open before either chain starts, and both are closed before any abort or tail
    // read.
    chip1.OpenPortSlot(slot1);
    chip0.OpenPortSlot(slot0);
    dma_.StartChain(1);
    dma_.StartChain(0);
    const ULONG channels[2] = {0, 1};
    const bool done = WaitForTransfer(2, channels);
    chip0.ClosePortSlot(slot0);
    chip1.ClosePortSlot(slot1);
    if (!done) {
      dma_.AbortIfRunning(0);
      dma_.AbortIfRunning(1);
    } else {
      if (direction == kDirectionBoardToHost &&
          (function == kFunctionDecode720 || function == kFunctionDecode1080)) {
        PUCHAR data = DataOf(clone);
        // Both tails are read before the results are combined. Joining the calls with && would
        // skip chip 1's read after a failure on chip 0 and leave its words in the FIFO.
        const bool tail0 =
            ReadFifoTail(0, data + dma_.Transfer(0).offset + dma_.Transfer(0).length, kTailWords);
        const bool tail1 =
            ReadFifoTail(1, data + dma_.Transfer(1).offset + dma_.Transfer(1).length, kTailWords);
        success = tail0 && tail1;
      } else {
        success = true;
      }
    }
  }
  CompleteRequest(pin, success);
  chip0.ReleaseDmaPort(slot0);
  chip1.ReleaseDmaPort(slot1);
  dma_.ReleaseChannel(0);
  dma_.ReleaseChannel(1);
}

// Places both chips' data in one frame buffer. Decoded pictures use fixed halves; other functions
// use two segments whose sizes come from the chips' own headers.
bool TransferEngine::PrepareDualBoardToHost(ULONG function, PKSSTREAM_POINTER clone) {
  PKSSTREAM_HEADER header = clone->StreamHeader;
  const ULONGLONG frame = FrameBytes(clone);
  PUCHAR data = DataOf(clone);
  BridgeDma::tChannelTransfer& first = dma_.Transfer(0);
  BridgeDma::tChannelTransfer& second = dma_.Transfer(1);
  if (data == nullptr) return false;
  if (function == kFunctionDecode720 || function == kFunctionDecode1080) {
    // For kFunctionDecode720, chip 0 fills bytes 0 to 921599 and chip 1 the next 921600, 1843200
    // in all. Each half ends in a tail that DMA leaves out and ServeDualRequest reads afterwards.
    const ULONG perChip = function == kFunctionDecode720 ? 921600 : 1036800;
    if (2ULL * perChip > frame) return false;
    first.offset = 0;
    first.length = perChip - kTailBytes;
    second.offset = perChip;
    second.length = perChip - kTailBytes;
    header->DataUsed = 2 * perChip;
    return true;
  }
  // Chip 0's segment, then chip 1's, each led by its header; both headers stay. The two halves of a sample
  // belong to one field (the same parity and frame number): chips that are out of step fail the request,
  // and the failure boots both again, in step.
  ULONGLONG used = 0;
  ULONG chip0Field[2] = {};
  // The chips must be taken in order, as chip 1's segment starts where chip 0's ends. With 1000
  // payload words each, the headers lie at 0 and 4016, the payloads at 16 and 4032, and DataUsed
  // is 8032.
  for (ULONG c = 0; c < 2; ++c) {
    if (used + kHeaderBytes > frame) return false;
    ULONG words[4] = {};
    if (!ReadFieldHeader(c, words)) return false;
    if (c == 0) {
      chip0Field[0] = words[0];
      chip0Field[1] = words[1];
    } else if (words[0] != chip0Field[0] || words[1] != chip0Field[1]) {
      return false;
    }
    const ULONGLONG payload = 4ULL * words[3];
    if (used + kHeaderBytes + payload > frame) return false;
    std::memcpy(data + used, words, kHeaderBytes);
    SwapHeaderWords(data + used);
    header->TypeSpecificFlags = words[0] == kFieldF0 ? 1 : 2;
    BridgeDma::tChannelTransfer& transfer = c == 0 ? first : second;
    transfer.offset = static_cast<ULONG>(used + kHeaderBytes);
    transfer.length = static_cast<ULONG>(payload);
    used += kHeaderBytes + payload;
  }
  header->DataUsed = static_cast<ULONG>(used);
  return true;
}

// Splits the sample into chip 0's segment and chip 1's. Each header is sent along with its data,
// so offset points at the header, whereas on the way to the host it points behind it.
bool TransferEngine::PrepareDualHostToBoard(PKSSTREAM_POINTER clone) {
  PKSSTREAM_HEADER header = clone->StreamHeader;
  const ULONGLONG used = header->DataUsed;
  PUCHAR data = DataOf(clone);
  if (used == 0 || used > FrameBytes(clone) || data == nullptr) return false;
  ULONGLONG at = 0;
  for (ULONG c = 0; c < 2; ++c) {
    if (at + kHeaderBytes > used) return false;
    if (!IsFieldWord(LoadBe32(data + at))) return false;
    // A count of 100 words gives 16 + 400 = 416 bytes, so chip 1's header is expected at 416. The
    // sum is 64-bit, so a huge count fails the next check instead of wrapping past it.
    const ULONGLONG length = kHeaderBytes + 4ULL * LoadBe32(data + at + 12);
    if (at + length > used) return false;
    BridgeDma::tChannelTransfer& transfer = dma_.Transfer(c);
    transfer.offset = static_cast<ULONG>(at);
    transfer.length = static_cast<ULONG>(length);
    at += length;
  }
  return true;
}

// When a capture queue runs dry, restarts its chip and sleeps until a request arrives, the queue
// closes or the worker is told to stop. The semaphore is only peeked at, so NextRequest still
// finds its count.
void TransferEngine::IdleCapture(RequestQueue& queue, ULONG modeWord, LONGLONG frameTime) {
  auto idle = [&queue] {
    return KeReadStateSemaphore(&queue.semaphore) == 0 && KeReadStateEvent(&queue.enable) != 0 && !queue.stop;
  };
  if (!idle()) return;
  WaitCharge charge(*this);
  host_->RestartChips(modeWord);
  // Half a frame per step: a frame time of 333667 gives 166833 units of 100 ns, about 16.7 ms. The
  // shift yields 0 for a frame time of 0 or 1, and a zero delay would make the loop spin.
  LONGLONG step = frameTime >> 1;
  if (step <= 0) step = kShortestIdleStep;
  LARGE_INTEGER interval{};
  interval.QuadPart = -step;  // relative
  while (idle()) KeDelayExecutionThread(KernelMode, FALSE, &interval);
  host_->EnableInterruptsOfChips(modeWord);
}

// Finds the next field header in the chip's FIFO and returns its four words in host order. Expects
// the channel's chip and slot to be set. Waiting for the first word and then hunting for a field
// word each get a full poll allowance; the remaining three words get the short one.
bool TransferEngine::ReadFieldHeader(ULONG channel, ULONG* words) {
  const BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  CodecChip& chip = host_->Chip(transfer.chip);
  const LONG slot = transfer.slot;
  PollWait polls(*this);
  PollTimer search(kHeaderSearchPolls, kPollMicroseconds);
  while (!polls.Read(chip, slot, &words[0], 1)) {
    if (!search.Wait()) return false;
  }
  if (!IsFieldWord(words[0])) {
    // Words before a header are dropped; only the time spent on an empty port counts.
    PollTimer second(kHeaderSearchPolls, kPollMicroseconds);
    for (;;) {
      if (polls.Read(chip, slot, &words[0], 1)) {
        if (IsFieldWord(words[0])) break;
        continue;
      }
      if (!second.Wait()) return false;
    }
  }
  PollTimer rest(kShortPolls, kPollMicroseconds);
  while (!polls.Read(chip, slot, &words[1], 3)) {
    if (!rest.Wait()) return false;
  }
  // Provisional and not yet checked against the frame; the prepare methods set the length again
  // once they know it fits.
  dma_.Transfer(channel).length = 4 * words[3];
  return true;
}

// Reads count words and stores them big-endian at destination. If they are not all there in time,
// it stores what the port holds and returns false, so the caller can fail the sample.
bool TransferEngine::ReadFifoTail(ULONG channel, PUCHAR destination, ULONG count) {
  const BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  CodecChip& chip = host_->Chip(transfer.chip);
  ULONG words[kTailWords + 1];
  // Keeps the count within the stack buffer. The result is judged against this capped count, so
  // callers must not ask for more than kTailWords + 1.
  if (count > kTailWords + 1) count = kTailWords + 1;
  ULONG got = 0;
  PollWait polls(*this);
  PollTimer tail(kShortPolls, kPollMicroseconds);
  for (;;) {
    if (polls.Read(chip, transfer.slot, words, count)) {
      got = count;
      break;
    }
    if (!tail.Wait()) break;
  }
  if (got == 0) {
    got = count;
    chip.ReadFifoAvailable(transfer.slot, words, got);
  }
  for (ULONG w = 0; w < got; ++w) StoreBe32(destination + 4 * w, words[w]);
  return got == count;
}

// Uses the slot already recorded in the channel's transfer, so the header enters the same port as
// the DMA data that follows it.
bool TransferEngine::WriteHeaderToChip(ULONG channel, const ULONG* words) {
  const BridgeDma::tChannelTransfer& transfer = dma_.Transfer(channel);
  return host_->Chip(transfer.chip).WriteFifo(transfer.slot, words, 4);
}

void TransferEngine::FlushChipOutput(LONG chip) {
  host_->Chip(chip).DrainFifo();
}

}  // namespace tressil
