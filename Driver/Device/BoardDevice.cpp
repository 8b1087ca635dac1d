/*
 * Runs one board from PnP start to teardown: it maps the two register windows, connects the
 * interrupt, brings up the transfer engine and the chips, and carries chip events to waiting
 * threads. The interrupt routine puts a snapshot of channel and chip state on the status ring; the
 * deferred procedure call takes it off, signals finished transfers, programs chips that have
 * booted and sets their ready events. Code outside the interrupt routine uses Synchronized to take
 * records and to switch the HD module. The mode word from ClaimFunction selects the chips that
 * later calls act on.
 */
#include "Driver/Device/BoardDevice.h"

#include "Driver/Board/BoardBringUp.h"
#include "Driver/Board/ChipParameters.h"
#include "Driver/Device/BoardDriver.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {
namespace {

// A memory range or the interrupt is missing from the start's resources.
constexpr NTSTATUS kStatusResourceMissing = static_cast<NTSTATUS>(0xC000008A);

// The fallback is static because VideoPath keeps a reference to the object it is given, which
// therefore has to outlive the board. A board built while the driver object exists refers to that
// object's own values.
DriverParameters& ParametersInUse() {
  static DriverParameters defaults;
  BoardDriver* driver = BoardDriver::Instance();
  return driver != nullptr ? driver->Parameters() : defaults;
}

}  // namespace

BoardDevice::BoardDevice() : videoPath_(ParametersInUse()) {
  // Synchronization events reset themselves: one signal releases one waiter and is then used up.
  for (KEVENT& event : ready_) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
}

BoardDevice::~BoardDevice() {
  Teardown();
}

BOOLEAN BoardDevice::RunSynchronized(PVOID context) {
  (*static_cast<const std::function<void()>*>(context))();
  return TRUE;
}

// Runs the change under the lock that keeps the interrupt routine out. With an interrupt
// connected, KeSynchronizeExecution raises to the interrupt's level, so the change must be short,
// must not wait and must touch no pageable memory. The call returns after the change has run, so
// captures by reference stay valid.
void BoardDevice::Synchronized(const std::function<void()>& change) {
  if (PKINTERRUPT interrupt = interrupt_.load()) {
    KeSynchronizeExecution(interrupt, &RunSynchronized, const_cast<std::function<void()>*>(&change));
    return;
  }
  SpinLockGuard guard(unconnectedLock_);
  change();
}

ChipBootProtocol::Synchronized BoardDevice::BootSynchronized() {
  return [this](const std::function<void()>& change) { Synchronized(change); };
}

// Takes the first two memory ranges in list order and ignores further ones. A failed mapping
// returns at once and leaves an earlier window mapped, which Start undoes through Teardown. With a
// single memory range found ends at 1, and the result is kStatusResourceMissing.
NTSTATUS BoardDevice::MapWindows(PCM_RESOURCE_LIST translated) {
  RegisterWindow* windows[2] = {&window0_, &window1_};
  ULONG found = 0;
  if (translated != nullptr && translated->Count > 0) {
    const CM_PARTIAL_RESOURCE_LIST& list = translated->List[0].PartialResourceList;
    for (ULONG i = 0; i < list.Count && found < 2; ++i) {
      const CM_PARTIAL_RESOURCE_DESCRIPTOR& resource = list.PartialDescriptors[i];
      if (resource.Type != CmResourceTypeMemory) continue;
      RegisterWindow& window = *windows[found++];
      window.base =
          static_cast<PUCHAR>(MmMapIoSpace(resource.u.Memory.Start, resource.u.Memory.Length, MmNonCached));
      window.length = resource.u.Memory.Length;
      window.mapped = window.base != nullptr;
      if (!window.mapped) return STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  return found == 2 ? STATUS_SUCCESS : kStatusResourceMissing;
}

NTSTATUS BoardDevice::ConnectInterrupt(PCM_RESOURCE_LIST translated) {
  if (translated == nullptr || translated->Count == 0) return kStatusResourceMissing;
  const CM_PARTIAL_RESOURCE_LIST& list = translated->List[0].PartialResourceList;
  for (ULONG i = 0; i < list.Count; ++i) {
    const CM_PARTIAL_RESOURCE_DESCRIPTOR& resource = list.PartialDescriptors[i];
    if (resource.Type != CmResourceTypeInterrupt) continue;
    const auto level = static_cast<KIRQL>(resource.u.Interrupt.Level);
    const KINTERRUPT_MODE mode =
        (resource.Flags & CM_RESOURCE_INTERRUPT_LATCHED) != 0 ? Latched : LevelSensitive;
    const BOOLEAN shared = resource.ShareDisposition != CmResourceShareDeviceExclusive;
    PKINTERRUPT interrupt = nullptr;
    // The board is the context that Isr casts back. With no spin lock given, the system uses the
    // interrupt object's own, and the one level serves both as the interrupt's and as the
    // synchronization level.
    const NTSTATUS status =
        IoConnectInterrupt(&interrupt, &Isr, this, nullptr, resource.u.Interrupt.Vector, level, level, mode,
                           shared, resource.u.Interrupt.Affinity, FALSE);
    if (NT_SUCCESS(status)) interrupt_ = interrupt;
    return status;
  }
  return kStatusResourceMissing;
}

NTSTATUS BoardDevice::Start(PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST) {
  if (irp != nullptr) irp->IoStatus.Information = 0;
  // A repeated start first drops whatever an earlier one left, so that no window is mapped twice.
  Teardown();
  NTSTATUS status = MapWindows(translated);
  if (NT_SUCCESS(status)) {
    // The DPC object has to be ready before the interrupt is connected, because Isr can run before
    // IoConnectInterrupt has returned, for instance on a shared line.
    KeInitializeDpc(&dpc_, &DpcEntry, this);
    status = ConnectInterrupt(translated);
  }
  if (NT_SUCCESS(status)) {
    // Set before Initialize so that Teardown also shuts down an engine whose initialization failed
    // part way.
    engineStarted_ = true;
    status = engine_.Initialize(&window0_, &window1_, ksDevice_, this);
  }
  if (NT_SUCCESS(status)) {
    for (KEVENT& event : ready_) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    status =
        BoardBringUp::Start(&window1_, ParametersInUse(), control_, chips_, videoPath_, hdModule_, state_);
  }
  if (NT_SUCCESS(status)) status = statusFifo_.Create();
  if (!NT_SUCCESS(status)) {
    Teardown();
    return status;
  }
  // Written last, once the ring that ServiceInterrupt puts its records on exists.
  engine_.Dma().WriteInterruptControl(BridgeDma::kInterruptsAtStart);
  started_ = true;
  return status;
}

// Can run after a partial start and again from the destructor after Stop: the engine flag, the
// exchanged interrupt pointer and the reset windows keep shutdown, disconnect and unmapping from
// happening twice.
void BoardDevice::Teardown() {
  // The interrupt goes first and every queued deferred procedure call has run before anything they touch
  // (events, the ring, the chips, the windows) goes away.
  if (engineStarted_) engine_.DisableInterrupts();
  if (PKINTERRUPT interrupt = interrupt_.exchange(nullptr)) {
    IoDisconnectInterrupt(interrupt);
    KeFlushQueuedDpcs();
  }
  if (engineStarted_) {
    engine_.Shutdown(false);
    engineStarted_ = false;
  }
  for (CodecChip& chip : chips_) chip.Shutdown();
  for (RegisterWindow* window : {&window0_, &window1_}) {
    if (window->mapped) MmUnmapIoSpace(window->base, window->length);
    *window = RegisterWindow{};
  }
  statusFifo_.Free();
  state_ = kBoardStateNone;
  started_ = false;
}

BOOLEAN BoardDevice::Isr(PKINTERRUPT, PVOID context) {
  return static_cast<BoardDevice*>(context)->ServiceInterrupt();
}

// Collects the causes of an interrupt into one record. FALSE says that the board did not raise it,
// so that other devices on a shared line get their turn; TRUE claims it even where no deferred
// work follows, as for an HD sync alone.
BOOLEAN BoardDevice::ServiceInterrupt() {
  BridgeDma& dma = engine_.Dma();
  if (!dma.Usable()) return FALSE;
  const ULONG control = dma.ReadInterruptControl();
  const bool local = BridgeDma::IsLocalInterrupt(control);
  tStatusRecord record{};
  for (ULONG c = 0; c < BridgeDma::kChannels; ++c) {
    if (!BridgeDma::IsChannelInterrupt(control, c)) continue;
    record.channelDone[c] = 1;
    dma.ClearChannelInterrupt(c);
  }
  dma.RewriteInterruptControl(control);
  const bool anyChannel = record.channelDone[0] != 0 || record.channelDone[1] != 0;
  if (!local && !anyChannel) return FALSE;
  bool queue = anyChannel;
  if (local) {
    record.localInterrupt = 1;
    for (ULONG c = 0; c < 2; ++c) {
      CodecChip& chip = chips_[c];
      const ULONG pending = chip.PendingInterrupts();
      record.pending[c] = pending;
      record.code[c] = chip.SoftwareInterruptCode();
      // The boot interrupt is turned off here, and the deferred call works from the pending bits
      // and the code recorded above.
      if (pending & CodecChip::kBootInterrupt) {
        chip.DisableInterrupts(CodecChip::kBootInterrupt);
        queue = true;
      }
      if (pending & CodecChip::kHdSyncInterrupt) {
        // HD sync is handled entirely at interrupt level. A chip for which MarkChipDone returns
        // false has its sync interrupt turned off; on true, it is acknowledged and turned on again
        // for both chips before Release. With both pending at once, chip 0 can be turned off in
        // the first pass and on again in the second.
        if (hdModule_.MarkChipDone(c)) {
          for (CodecChip& both : chips_) {
            both.AcknowledgeInterrupts(CodecChip::kHdSyncInterrupt);
            both.EnableInterrupts(CodecChip::kHdSyncInterrupt);
          }
          hdModule_.Release();
        } else {
          chip.DisableInterrupts(CodecChip::kHdSyncInterrupt);
        }
      }
    }
  }
  if (!queue) return TRUE;
  statusFifo_.Put(record);
  // Queuing a DPC that is already queued does nothing, which is enough because Dpc goes on until
  // the ring is empty.
  KeInsertQueueDpc(&dpc_, nullptr, nullptr);
  return TRUE;
}

void BoardDevice::DpcEntry(PKDPC, PVOID context, PVOID, PVOID) {
  static_cast<BoardDevice*>(context)->Dpc();
}

// Takes one record at a time under the interrupt lock and works on it outside, so the interrupt is
// held off only for the take and not for the chip programming.
void BoardDevice::Dpc() {
  for (;;) {
    tStatusRecord record{};
    bool taken = false;
    Synchronized([this, &record, &taken] { taken = statusFifo_.Take(record); });
    if (!taken) return;
    for (ULONG c = 0; c < BridgeDma::kChannels; ++c) {
      if (record.channelDone[c] != 0) engine_.Dma().SignalChannelDone(c);
    }
    for (ULONG c = 0; c < 2; ++c) {
      // Only the boot interrupt completes a boot; an HD sync seen in the same record does not.
      if ((record.pending[c] & CodecChip::kBootInterrupt) == 0) continue;
      const ULONG code = record.code[c] & 0xFFFF;
      // Only the low 16 bits of the code count: 0x00010005 is compared as 0x0005. A code that is
      // neither the expected one nor kBootCodeAny leaves the ready event unsignalled.
      const ULONG expected = ExpectedBootCode(FunctionOfChip(chips_[c].ModeWord(), c));
      if (code != expected && code != kBootCodeAny) continue;
      // A chip whose parameters did not go in is not ready: its configuration then fails.
      const bool programmed = ChipParameters(chips_[c]).ProgramAfterBoot();
      bootProgrammed_[c] = programmed;
      if (programmed) KeSetEvent(&ready_[c], 0, FALSE);
    }
  }
}

// A negative word is the status of a refused claim; it names no chips, so it is passed on without
// touching the counters.
LONG BoardDevice::ClaimFunction(ULONG function) {
  const LONG word = videoPath_.Claim(function);
  if (word >= 0) engine_.ResetSampleCounters(static_cast<ULONG>(word));
  return word;
}

void BoardDevice::ReleaseFunction(ULONG modeWord) {
  // The counters are reset while the chips are still claimed, before another pin can claim them
  // and start counting.
  engine_.ResetSampleCounters(modeWord);
  videoPath_.Release(modeWord);
}

// Switches the HD module under the interrupt lock, since ServiceInterrupt uses it too, then
// configures the named chips in order. The first failure ends the loop, so chip 0 can be
// configured when chip 1 fails; the claim stays with the caller either way.
NTSTATUS BoardDevice::ConfigureChips(ULONG modeWord, ChipParameterOwner* filter) {
  const bool renderHd = videoPath_.RenderHd();
  Synchronized([this, renderHd] {
    if (renderHd)
      hdModule_.Enable();
    else
      hdModule_.Disable();
  });
  for (ULONG c = 0; c < 2; ++c) {
    if (!ChipNamed(modeWord, c)) continue;
    const NTSTATUS status = ChipBootProtocol::Configure(chips_[c], videoPath_, firmware_, modeWord, filter,
                                                        &ready_[c], BootSynchronized());
    if (!NT_SUCCESS(status)) return status;
  }
  return STATUS_SUCCESS;
}

NTSTATUS BoardDevice::RestartChips(ULONG modeWord) {
  for (ULONG c = 0; c < 2; ++c) {
    if (!ChipNamed(modeWord, c)) continue;
    const NTSTATUS status = ChipBootProtocol::Restart(chips_[c], firmware_, &ready_[c], BootSynchronized());
    if (!NT_SUCCESS(status)) return status;
  }
  return STATUS_SUCCESS;
}

// The flush at the end waits for deferred calls, so this must run at passive level and never from
// a DPC.
void BoardDevice::StopChips(ULONG modeWord) {
  videoPath_.ReadHdVariantStatus();
  for (ULONG c = 0; c < 2; ++c) {
    if (!ChipNamed(modeWord, c)) continue;
    chips_[c].SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, false);
    chips_[c].SignalPortSlots();
  }
  Synchronized([this] { hdModule_.Disable(); });
  // The halt cleared the chips' owner, but a boot interrupt's deferred call (a boot that came after its
  // wait ran out) may still be programming them from the owner it took: wait for it, so that the filter
  // holding the parameters can go once its pin has stopped.
  KeFlushQueuedDpcs();
}

void BoardDevice::EnableInterruptsOfChips(ULONG modeWord) {
  for (ULONG c = 0; c < 2; ++c) {
    if (!ChipNamed(modeWord, c)) continue;
    CodecChip& chip = chips_[c];
    Synchronized([&chip] { chip.AcknowledgeAndEnableBootInterrupt(); });
  }
}

bool BoardDevice::ProgramChip(LONG chip, bool live) {
  if (chip < 0 || chip > 1) return false;
  return ChipParameters(chips_[chip]).Program(live);
}

void BoardDevice::ReadChipRegisters(tChipRegisterBlock& block) {
  for (ULONG c = 0; c < 2; ++c) chips_[c].ReadRegisters(block.chip[c]);
}

void BoardDevice::ReadChipMemory(tChipRegisterBlock& block) {
  for (ULONG c = 0; c < 2; ++c) chips_[c].ReadMemoryWindow(block.chip[c]);
}

bool BoardDevice::WriteChipMemory(const tChipRegisterBlock& block) {
  bool ok = true;
  // The write stands before "&& ok" so that chip 1 is written even when chip 0 failed; the result
  // is true only if both succeeded.
  for (ULONG c = 0; c < 2; ++c) ok = chips_[c].WriteMemoryWindow(block.chip[c]) && ok;
  return ok;
}

void BoardDevice::ReadHostBlock(LONG chip, ULONG (&copy)[ChipParameterOwner::kHostBlockWords]) {
  if (chip < 0 || chip > 1) return;
  ChipParameters(chips_[chip]).ReadHostBlock(copy);
}

// An index other than 0 or 1 changes nothing. Where the board state has no PLL parameter, the chip
// is still set but no value is stored.
void BoardDevice::SetChipPll(LONG chip, ULONG word) {
  if (chip < 0 || chip > 1) return;
  chips_[chip].SetPll(word);
  eDriverParameter which{};
  if (DriverParameters::PllParameterOfState(state_, which)) ParametersInUse().Set(which, word);
}

// The count restarts whenever the first clone changes, so a slow but moving queue does not time
// out: ten clones finishing 4 s apart take 40 s and succeed, while one clone seen unchanged for
// 500 steps of 10 ms fails after 5 s. Each step sleeps, so the calling thread must be allowed to
// wait.
NTSTATUS BoardDevice::DrainClones(PKSPIN pin) {
  LARGE_INTEGER step{};
  step.QuadPart = kDrainStep;
  PKSSTREAM_POINTER oldest = KsPinGetFirstCloneStreamPointer(pin);
  ULONG waited = 0;
  while (oldest != nullptr) {
    if (waited == kDrainStepsWithoutProgress) return STATUS_IO_TIMEOUT;
    KeDelayExecutionThread(KernelMode, FALSE, &step);
    PKSSTREAM_POINTER now = KsPinGetFirstCloneStreamPointer(pin);
    waited = now == oldest ? waited + 1 : 0;
    oldest = now;
  }
  return STATUS_SUCCESS;
}

}  // namespace tressil
