#pragma once
// One ZTC740 codec chip, driven through its host interface at window 1 + 0x100 x index: detection, halt and
// start, PLL, internal memory through the indirect address/data pair, the four FIFO data ports and the two
// port slots, interrupt helpers, and firmware loading from a raw or a combined image.
//
// Locks: the chip lock guards every sequence that writes the indirect address register and then uses the data
// register, and the FIFO level reads; FIFO data port reads and writes run outside it. Interrupt enable
// changes are made by the callers inside the device's synchronized execution.

#include <atomic>
#include <string>

#include "Driver/Base/KernelApi.h"
#include "Driver/Base/SpinLock.h"
#include "Driver/Board/BoardControl.h"
#include "Driver/Board/RegisterWindow.h"
#include "Driver/Logic/FirmwareImage.h"
#include "Include/BoardRecords.h"

namespace tressil {

class CodecChip {
 public:
  // Host interface registers (offsets inside the chip's block).
  static constexpr ULONG kDataPort0 = 0x00;
  static constexpr ULONG kInterruptEnable = 0x14;
  static constexpr ULONG kInterruptFlags = 0x18;
  static constexpr ULONG kSoftwareInterruptCode = 0x1C;
  static constexpr ULONG kBusMode = 0x20;
  static constexpr ULONG kMiscMode = 0x24;
  static constexpr ULONG kIndirectAddress = 0x2C;
  static constexpr ULONG kIndirectData = 0x30;
  static constexpr ULONG kBootMode = 0x34;
  static constexpr ULONG kPllHigh = 0x38;
  static constexpr ULONG kPllLow = 0x3C;
  static constexpr ULONG kChipBlockStride = 0x100;

  // Internal addresses.
  static constexpr ULONG kGpio = 0xFFFF1404;
  static constexpr ULONG kSlotControl[2] = {0xFFFF1408, 0xFFFF140C};
  static constexpr ULONG kPortLevel[4] = {0xFFFF1414, 0xFFFF1428, 0xFFFF142C, 0xFFFF1430};
  static constexpr ULONG kRevision = 0xFFFF14F4;
  static constexpr ULONG kRunState = 0xFFFF14F8;
  static constexpr ULONG kHostBlock = 0xFFFF0400;

  // Boot mode commands.
  static constexpr ULONG kCommandHalt = 2;
  static constexpr ULONG kCommandStart = 5;

  // Interrupt bits.
  static constexpr ULONG kBootInterrupt = 0x400;
  static constexpr ULONG kHdSyncInterrupt = 0x800;

  static constexpr ULONG kSlotCount = 2;

  CodecChip();
  ~CodecChip();
  CodecChip(const CodecChip&) = delete;
  CodecChip& operator=(const CodecChip&) = delete;

  // Detects the chip (an absent chip is not an error). Index other than 0 or 1, or no window or board
  // control: 0xC0000001.
  NTSTATUS Initialize(LONG index, const RegisterWindow* window1, BoardControl* control);
  void Shutdown();

  // command 2 halts, 5 starts (4 and 6 alike); any other command does nothing. Without keepOwner a halt
  // clears the stored mode word and owner and a start stores the given ones.
  void SetBootMode(ULONG command, ULONG modeWord, PVOID owner, ULONG modeByte, bool keepOwner);
  // Bits 16-23 to PLL high, bits 0-7 to PLL low, between two halts.
  void SetPll(ULONG value);

  // Word i from address + 4i when readable, else 0xFFFFFFFF.
  void ReadMemory(ULONG address, ULONG* words, ULONG n);
  bool WriteWord(ULONG address, ULONG value);
  // Writes the writable words, then reads back the readable ones; false at the first mismatch.
  bool WriteMemoryVerified(ULONG address, const ULONG* words, ULONG n);

  bool ReadFifo(LONG slot, ULONG* words, ULONG n);
  bool ReadFifoAvailable(LONG slot, ULONG* words, ULONG& n);
  bool WriteFifo(LONG slot, const ULONG* words, ULONG n);
  void DrainFifo();

  // The slot (0 or 1) whose port now serves the chip's function in direction, or 0xC0000001 when the function
  // has no port in that direction or no slot frees within 10 ms.
  LONG AcquireDmaPort(ULONG direction);
  void ReleaseDmaPort(LONG slot);
  // Sets both slot events, so that no worker waits for a slot any longer; the slots' ports stay as they are.
  void SignalPortSlots();
  void OpenPortSlot(LONG slot);
  void ClosePortSlot(LONG slot);
  // The port held by a slot, -1 when free (or no such slot).
  LONG PortOfSlot(LONG slot) const;

  void SetRawFrameSize(ULONG width, ULONG height, ULONG packing);

  // Loads the raw image when the path ends in the 'l' of ".kel", the combined image otherwise.
  bool LoadFirmware(const std::u16string& path);

  ULONG PendingInterrupts();
  ULONG SoftwareInterruptCode();
  void AcknowledgeInterrupts(ULONG mask);
  void EnableInterrupts(ULONG mask);
  void DisableInterrupts(ULONG mask);
  void AcknowledgeAndEnableBootInterrupt();

  // For the chip-register property: the register snapshot (PLL, boot, bus and misc mode, interrupt enable,
  // flags and code, revision, GPIO), the 64-word memory window at the record's address (which clears its skip
  // flag), and the verified write of the window unless the record's skip flag is set.
  void ReadRegisters(tChipRegisters& record);
  void ReadMemoryWindow(tChipRegisters& record);
  bool WriteMemoryWindow(const tChipRegisters& record);

  // Low 16 bits of a host interface register.
  USHORT ReadRegister16(ULONG offset) const;

  bool Present() const { return present_; }
  LONG Revision() const { return revision_; }
  LONG Index() const { return index_; }
  ULONG ModeWord() const { return modeWord_.load(); }
  PVOID Owner() const { return owner_.load(); }
  eFirmwareKind FirmwareKind() const { return firmwareKind_.load(std::memory_order_relaxed); }
  // Present with a revision of at least 1.
  bool Ready() const { return present_ && revision_ >= 1; }

 private:
  ULONG Host(ULONG offset) const { return chipBase_ + offset; }
  ULONG ReadHost(ULONG offset) const { return window_->Read32(Host(offset)); }
  void WriteHost(ULONG offset, ULONG value) const { window_->Write32(Host(offset), value); }
  // Indirect access with the chip lock held.
  ULONG ReadInternalLocked(ULONG address);
  void WriteInternalLocked(ULONG address, ULONG value);
  // Fill level register of a port (under the lock).
  ULONG ReadLevelRegister(LONG port);
  bool LoadSegments(const std::vector<tFirmwareSegment>& segments);

  SpinLock lock_;
  const RegisterWindow* window_ = nullptr;
  BoardControl* control_ = nullptr;
  KEVENT slotEvents_[kSlotCount];
  LONG slots_[kSlotCount] = {-1, -1};
  bool eventsReady_ = false;
  LONG index_ = -1;
  ULONG chipBase_ = 0;
  LONG revision_ = -1;
  bool present_ = false;
  // Set by a firmware load on a boot; read by the live programming of a running pin on another thread.
  std::atomic<eFirmwareKind> firmwareKind_{eFirmwareKind::kRaw};
  // Read by the deferred procedure call while a pin's state change may set them.
  std::atomic<ULONG> modeWord_{0};
  std::atomic<PVOID> owner_{nullptr};
};

}  // namespace tressil
