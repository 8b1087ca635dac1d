#include "Driver/Board/CodecChip.h"

#include <algorithm>
#include <vector>

#include "Driver/Board/FirmwareFile.h"
#include "Driver/Logic/ChipAddressSpace.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {
namespace {

constexpr ULONG kModeValue = 10;
constexpr ULONG kBootModeBits = 0x88;
constexpr ULONG kHaltStartWords[] = {0xFFFF1410, 0xFFFF141C, 0xFFFF1420, 0xFFFF1424};
constexpr ULONG kHaltStartValue = 0x00400000;
constexpr ULONG kFullPortLevel = 0x00F0FFFF;    // more than 240 words waiting
constexpr ULONG kDrainBurstLevel = 0x00FBFFFF;  // more than 251 words available
constexpr ULONG kDrainBurst = 252;
constexpr LONG kPortSlotWait = -100000;  // 10 ms, relative

}  // namespace

CodecChip::CodecChip() = default;

CodecChip::~CodecChip() = default;

NTSTATUS CodecChip::Initialize(LONG index, const RegisterWindow* window1, BoardControl* control) {
  if (index < 0 || index >= static_cast<LONG>(kChipCount) || window1 == nullptr || !window1->Usable() ||
      control == nullptr) {
    return STATUS_UNSUCCESSFUL;
  }
  for (ULONG slot = 0; slot < kSlotCount; ++slot) {
    KeInitializeEvent(&slotEvents_[slot], SynchronizationEvent, TRUE);
    slots_[slot] = -1;
  }
  eventsReady_ = true;
  window_ = window1;
  control_ = control;
  index_ = index;
  chipBase_ = kChipBlockStride * static_cast<ULONG>(index);
  present_ = false;
  revision_ = -1;

  SetBootMode(kCommandHalt, 0, nullptr, 0, false);
  WriteHost(kBusMode, kModeValue);
  WriteHost(kMiscMode, kModeValue);
  if (ReadHost(kBusMode) == kModeValue && ReadHost(kMiscMode) == kModeValue) {
    present_ = true;
    ULONG revision = 0;
    ReadMemory(kRevision, &revision, 1);
    revision_ = static_cast<LONG>(revision >> 16);
  }
  SetBootMode(kCommandHalt, 0, nullptr, 0, false);
  return STATUS_SUCCESS;
}

void CodecChip::Shutdown() {
  // The port-slot events are plain objects; free every slot so that no worker waits on them any longer.
  if (!eventsReady_) return;
  for (ULONG slot = 0; slot < kSlotCount; ++slot) {
    slots_[slot] = -1;
    KeSetEvent(&slotEvents_[slot], 0, FALSE);
  }
  eventsReady_ = false;
}

void CodecChip::SetBootMode(ULONG command, ULONG modeWord, PVOID owner, ULONG modeByte, bool keepOwner) {
  if (window_ == nullptr) return;
  ULONG value = 0;
  if (command == kCommandHalt) {
    value = kCommandHalt;
    if (!keepOwner) {
      modeWord_ = 0;
      owner_ = nullptr;
    }
  } else if (command >= 4 && command <= 6) {
    value = command | (modeByte & 0xFF) << 8;
    if (!keepOwner) {
      modeWord_ = modeWord;
      owner_ = owner;
    }
  } else {
    return;
  }
  {
    SpinLockGuard guard(lock_);
    WriteHost(kBootMode, value | kBootModeBits);
    KeStallExecutionProcessor(10);
    WriteHost(kBusMode, kModeValue);
    WriteHost(kMiscMode, kModeValue);
    for (ULONG address : kHaltStartWords) WriteInternalLocked(address, kHaltStartValue);
  }
  SpinLockGuard guard(lock_);
  WriteInternalLocked(kRunState, command == kCommandHalt ? 0xFF000000 : 0xFFFF0000);
}

void CodecChip::SetPll(ULONG value) {
  if (window_ == nullptr) return;
  // The halts keep the stored owner: a chip that serves a function is configured again before it runs.
  SetBootMode(kCommandHalt, 0, nullptr, 0, true);
  {
    SpinLockGuard guard(lock_);
    WriteHost(kPllLow, value & 0xFF);
    WriteHost(kPllHigh, (value >> 16) & 0xFF);
    KeStallExecutionProcessor(25);
  }
  SetBootMode(kCommandHalt, 0, nullptr, 0, true);
}

ULONG CodecChip::ReadInternalLocked(ULONG address) {
  WriteHost(kIndirectAddress, address);
  return ReadHost(kIndirectData);
}

void CodecChip::WriteInternalLocked(ULONG address, ULONG value) {
  WriteHost(kIndirectAddress, address);
  WriteHost(kIndirectData, value);
}

void CodecChip::ReadMemory(ULONG address, ULONG* words, ULONG n) {
  if (window_ == nullptr) {
    std::fill(words, words + n, 0xFFFFFFFF);
    return;
  }
  SpinLockGuard guard(lock_);
  // The address register is written once; after a skipped word it is written again so that the chip's
  // auto-incremented address and the next word's address agree.
  bool addressCurrent = false;
  for (ULONG i = 0; i < n; ++i) {
    const ULONG at = address + 4 * i;
    if (!ChipAddressSpace::IsReadable(at)) {
      words[i] = 0xFFFFFFFF;
      addressCurrent = false;
      continue;
    }
    if (!addressCurrent) {
      WriteHost(kIndirectAddress, at);
      addressCurrent = true;
    }
    words[i] = ReadHost(kIndirectData);
  }
}

bool CodecChip::WriteWord(ULONG address, ULONG value) {
  if (window_ == nullptr || !ChipAddressSpace::IsWritable(address)) return false;
  SpinLockGuard guard(lock_);
  WriteInternalLocked(address, value);
  return true;
}

bool CodecChip::WriteMemoryVerified(ULONG address, const ULONG* words, ULONG n) {
  if (window_ == nullptr) return false;
  SpinLockGuard guard(lock_);
  bool addressCurrent = false;
  for (ULONG i = 0; i < n; ++i) {
    const ULONG at = address + 4 * i;
    if (!ChipAddressSpace::IsWritable(at)) {
      addressCurrent = false;
      continue;
    }
    if (!addressCurrent) {
      WriteHost(kIndirectAddress, at);
      addressCurrent = true;
    }
    WriteHost(kIndirectData, words[i]);
  }
  addressCurrent = false;
  for (ULONG i = 0; i < n; ++i) {
    const ULONG at = address + 4 * i;
    if (!ChipAddressSpace::IsReadable(at)) {
      addressCurrent = false;
      continue;
    }
    if (!addressCurrent) {
      WriteHost(kIndirectAddress, at);
      addressCurrent = true;
    }
    if (ReadHost(kIndirectData) != words[i]) return false;
  }
  return true;
}

LONG CodecChip::PortOfSlot(LONG slot) const {
  if (slot < 0 || slot >= static_cast<LONG>(kSlotCount)) return -1;
  return slots_[slot];
}

ULONG CodecChip::ReadLevelRegister(LONG port) {
  SpinLockGuard guard(lock_);
  return ReadInternalLocked(kPortLevel[port]);
}

bool CodecChip::ReadFifo(LONG slot, ULONG* words, ULONG n) {
  const LONG port = PortOfSlot(slot);
  if (window_ == nullptr || port < 0 || port > 3) return false;
  if ((ReadLevelRegister(port) >> 16) < n) return false;
  for (ULONG i = 0; i < n; ++i) words[i] = ReadHost(kDataPort0 + 4 * static_cast<ULONG>(port));
  return true;
}

bool CodecChip::ReadFifoAvailable(LONG slot, ULONG* words, ULONG& n) {
  const LONG port = PortOfSlot(slot);
  if (window_ == nullptr || port < 0 || port > 3) {
    n = 0;
    return false;
  }
  n = std::min(n, ReadLevelRegister(port) >> 16);
  for (ULONG i = 0; i < n; ++i) words[i] = ReadHost(kDataPort0 + 4 * static_cast<ULONG>(port));
  return true;
}

bool CodecChip::WriteFifo(LONG slot, const ULONG* words, ULONG n) {
  const LONG port = PortOfSlot(slot);
  if (window_ == nullptr || port < 0 || port > 3) return false;
  if (ReadLevelRegister(port) > kFullPortLevel) return false;
  for (ULONG i = 0; i < n; ++i) {
    if (ReadLevelRegister(port) > kFullPortLevel) return false;
    WriteHost(kDataPort0 + 4 * static_cast<ULONG>(port), words[i]);
  }
  return true;
}

void CodecChip::DrainFifo() {
  if (window_ == nullptr) return;
  for (;;) {
    const ULONG level = ReadLevelRegister(0);
    const ULONG take = level > kDrainBurstLevel ? kDrainBurst : level >> 16;
    if (take == 0) return;
    for (ULONG i = 0; i < take; ++i) ReadHost(kDataPort0);
  }
}

LONG CodecChip::AcquireDmaPort(ULONG direction) {
  const LONG port = FifoPortFor(FunctionOfChip(modeWord_, static_cast<ULONG>(index_)), direction);
  if (port < 0 || !eventsReady_) return STATUS_UNSUCCESSFUL;
  PVOID objects[kSlotCount] = {&slotEvents_[0], &slotEvents_[1]};
  KWAIT_BLOCK waitBlocks[kSlotCount];
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kPortSlotWait;
  const NTSTATUS status = KeWaitForMultipleObjects(kSlotCount, objects, WaitAny, Executive, KernelMode, FALSE,
                                                   &timeout, waitBlocks);
  if (status < STATUS_WAIT_0 || status >= STATUS_WAIT_0 + static_cast<NTSTATUS>(kSlotCount)) {
    return STATUS_UNSUCCESSFUL;
  }
  const LONG slot = status - STATUS_WAIT_0;
  slots_[slot] = port;
  return slot;
}

void CodecChip::ReleaseDmaPort(LONG slot) {
  if (slot < 0 || slot >= static_cast<LONG>(kSlotCount) || !eventsReady_) return;
  slots_[slot] = -1;
  KeSetEvent(&slotEvents_[slot], 0, FALSE);
}

void CodecChip::SignalPortSlots() {
  if (!eventsReady_) return;
  for (KEVENT& event : slotEvents_) KeSetEvent(&event, 0, FALSE);
}

void CodecChip::OpenPortSlot(LONG slot) {
  const LONG port = PortOfSlot(slot);
  if (window_ == nullptr || port < 0 || port > 3) return;
  WriteWord(kSlotControl[slot], (0x4001u | 2u * static_cast<ULONG>(port)) << 16);
}

void CodecChip::ClosePortSlot(LONG slot) {
  if (window_ == nullptr || slot < 0 || slot >= static_cast<LONG>(kSlotCount)) return;
  SpinLockGuard guard(lock_);
  const ULONG control = ReadInternalLocked(kSlotControl[slot]);
  WriteInternalLocked(kSlotControl[slot], control & ~0x1FFFFu);
}

void CodecChip::SetRawFrameSize(ULONG width, ULONG height, ULONG packing) {
  WriteWord(kHostBlock + 0x0C, width << 16);
  WriteWord(kHostBlock + 0x10, height << 16);
  WriteWord(kHostBlock + 0x00, packing << 16);
}

bool CodecChip::LoadSegments(const std::vector<tFirmwareSegment>& segments) {
  bool ok = true;
  for (const tFirmwareSegment& segment : segments) {
    ok = WriteMemoryVerified(segment.address, segment.words.data(),
                             static_cast<ULONG>(segment.words.size())) &&
         ok;
  }
  return ok;
}

bool CodecChip::LoadFirmware(const std::u16string& path) {
  const eFirmwareKind kind = FirmwareImage::KindOfPath(path.c_str(), path.size());
  const size_t capacity =
      kind == eFirmwareKind::kRaw ? FirmwareImage::kRawImageLimit : FirmwareImage::kCombinedImageLimit;
  std::vector<UCHAR> buffer(capacity, 0);
  FirmwareFile file;
  if (!file.Open(path)) return false;
  firmwareKind_.store(kind, std::memory_order_relaxed);
  ULONGLONG size = 0;
  if (!file.Size(size) || size > capacity) return false;
  ULONG bytesRead = 0;
  if (size > 0 && (!file.Read(buffer.data(), static_cast<ULONG>(size), bytesRead) || bytesRead < size))
    return false;
  file.Close();
  std::vector<tFirmwareSegment> segments;
  const bool parsed = kind == eFirmwareKind::kRaw
                          ? FirmwareImage::ParseRaw(buffer.data(), static_cast<size_t>(size), segments)
                          : FirmwareImage::ParseCombined(buffer.data(), static_cast<size_t>(size), segments);
  return parsed && LoadSegments(segments);
}

ULONG CodecChip::PendingInterrupts() {
  if (window_ == nullptr) return 0;
  return ReadHost(kInterruptEnable) & ReadHost(kInterruptFlags);
}

ULONG CodecChip::SoftwareInterruptCode() {
  return window_ == nullptr ? 0 : ReadHost(kSoftwareInterruptCode);
}

void CodecChip::AcknowledgeInterrupts(ULONG mask) {
  if (window_ != nullptr) WriteHost(kInterruptFlags, mask);
}

void CodecChip::EnableInterrupts(ULONG mask) {
  if (window_ != nullptr) WriteHost(kInterruptEnable, ReadHost(kInterruptEnable) | mask);
}

void CodecChip::DisableInterrupts(ULONG mask) {
  if (window_ != nullptr) WriteHost(kInterruptEnable, ReadHost(kInterruptEnable) & ~mask);
}

void CodecChip::AcknowledgeAndEnableBootInterrupt() {
  AcknowledgeInterrupts(kBootInterrupt);
  EnableInterrupts(kBootInterrupt);
}

void CodecChip::ReadRegisters(tChipRegisters& record) {
  record.pllHigh = ReadRegister16(kPllHigh);
  record.pllLow = ReadRegister16(kPllLow);
  record.bootMode = ReadRegister16(kBootMode);
  record.busMode = ReadRegister16(kBusMode);
  record.miscMode = ReadRegister16(kMiscMode);
  record.interruptEnable = ReadRegister16(kInterruptEnable);
  record.interruptFlags = ReadRegister16(kInterruptFlags);
  record.softwareInterruptCode = ReadRegister16(kSoftwareInterruptCode);
  record.revision = static_cast<WORD>(revision_);
  ULONG gpio = 0;
  ReadMemory(kGpio, &gpio, 1);
  record.gpio = static_cast<WORD>(gpio >> 16);
}

void CodecChip::ReadMemoryWindow(tChipRegisters& record) {
  ULONG words[64];
  ReadMemory(record.memoryAddress, words, 64);
  std::copy(std::begin(words), std::end(words), std::begin(record.memory));
  record.skipMemory = 0;
}

bool CodecChip::WriteMemoryWindow(const tChipRegisters& record) {
  if (record.skipMemory != 0) return true;
  ULONG words[64];
  std::copy(std::begin(record.memory), std::end(record.memory), std::begin(words));
  return WriteMemoryVerified(record.memoryAddress, words, 64);
}

USHORT CodecChip::ReadRegister16(ULONG offset) const {
  return window_ == nullptr ? 0 : static_cast<USHORT>(ReadHost(offset) & 0xFFFF);
}

}  // namespace tressil
