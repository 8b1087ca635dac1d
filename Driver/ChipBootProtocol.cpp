/*
 * Boots a codec chip by halting it, loading the firmware for its function, starting it and waiting
 * for its ready event. Configure sets up the video path first and takes a new mode word and owner;
 * Restart reuses the ones the chip holds.
 */
#include "Driver/ChipBootProtocol.h"

#include <string>

#include "Driver/ModeWord.h"

namespace tressil {

NTSTATUS ChipBootProtocol::WaitForBoot(PKEVENT ready) {
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kBootWait;
  const NTSTATUS status = KeWaitForSingleObject(ready, Executive, KernelMode, FALSE, &timeout);
  // A timeout comes back as STATUS_TIMEOUT, which NT_SUCCESS would accept, so everything but
  // STATUS_SUCCESS is turned into a failure.
  return status == STATUS_SUCCESS ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS ChipBootProtocol::Configure(CodecChip& chip, VideoPath& videoPath, FirmwareSelector& firmware,
                                     ULONG modeWord, PVOID owner, PKEVENT ready,
                                     const Synchronized& synchronized) {
  const ULONG function = FunctionOfChip(modeWord, static_cast<ULONG>(chip.Index()));
  if (!videoPath.Configure(function)) return kStatusVideoPath;
  chip.SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, false);
  std::u16string path;
  if (!firmware.PathForConfiguration(function, path) || !chip.LoadFirmware(path)) return STATUS_UNSUCCESSFUL;
  // Cleared before the start, so that a signal left from an earlier boot cannot end the wait
  // early.
  KeClearEvent(ready);
  chip.SetBootMode(CodecChip::kCommandStart, modeWord, owner, 0, false);
  const ULONG mask = CodecChip::kBootInterrupt | (videoPath.RenderHd() ? CodecChip::kHdSyncInterrupt : 0);
  synchronized([&chip, mask] { chip.EnableInterrupts(mask); });
  return WaitForBoot(ready);
}

NTSTATUS ChipBootProtocol::Restart(CodecChip& chip, const FirmwareSelector& firmware, PKEVENT ready,
                                   const Synchronized& synchronized) {
  // Read before the halt, which is given mode word 0.
  const ULONG modeWord = chip.ModeWord();
  const ULONG function = FunctionOfChip(modeWord, static_cast<ULONG>(chip.Index()));
  chip.SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, true);
  std::u16string path;
  if (!firmware.PathForRestart(function, path) || !chip.LoadFirmware(path)) return STATUS_UNSUCCESSFUL;
  chip.SetBootMode(CodecChip::kCommandStart, modeWord, chip.Owner(), 0, true);
  synchronized([&chip] { chip.EnableInterrupts(CodecChip::kBootInterrupt); });
  return WaitForBoot(ready);
}

}  // namespace tressil
