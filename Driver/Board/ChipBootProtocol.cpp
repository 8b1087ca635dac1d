#include "Driver/Board/ChipBootProtocol.h"

#include <cstring>
#include <string>

#include "Driver/Logic/ModeWord.h"

namespace tressil {

NTSTATUS ChipBootProtocol::WaitForBoot(PKEVENT ready) {
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kBootWait;
  const NTSTATUS status = KeWaitForSingleObject(ready, Executive, KernelMode, FALSE, &timeout);
  return status == STATUS_SUCCESS ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

void ChipBootProtocol::ReportFirmwareFailure(LONG chip, const std::u16string& path, bool loaded,
                                             NTSTATUS status) {
  const std::u16string name = u"Chip " + std::u16string(1, static_cast<char16_t>(u'0' + (chip & 1)));
  std::u16string texts[2] = {
      name + (loaded ? u" did not start with its firmware file" : u": its firmware file could not be loaded"),
      path};
  // A path too long for the entry is cut from the front, keeping the file name.
  const std::size_t room = (ERROR_LOG_MAXIMUM_SIZE - sizeof(IO_ERROR_LOG_PACKET)) / sizeof(WCHAR);
  const std::size_t fixed = texts[0].size() + 2 + 3;  // both terminators and "..."
  if (fixed + texts[1].size() > room + 3)
    texts[1] = u"..." + texts[1].substr(texts[1].size() - (room - fixed));
  const std::size_t bytes =
      sizeof(IO_ERROR_LOG_PACKET) + (texts[0].size() + texts[1].size() + 2) * sizeof(WCHAR);
  auto* entry =
      static_cast<PIO_ERROR_LOG_PACKET>(IoAllocateErrorLogEntry(nullptr, static_cast<UCHAR>(bytes)));
  if (entry == nullptr) return;
  entry->ErrorCode = status;
  entry->FinalStatus = status;
  entry->NumberOfStrings = 2;
  entry->StringOffset = sizeof(IO_ERROR_LOG_PACKET);
  auto* at = reinterpret_cast<PUCHAR>(entry) + entry->StringOffset;
  for (const std::u16string& text : texts) {
    std::memcpy(at, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    at += (text.size() + 1) * sizeof(WCHAR);
  }
  IoWriteErrorLogEntry(entry);
}

NTSTATUS ChipBootProtocol::Configure(CodecChip& chip, VideoPath& videoPath, FirmwareSelector& firmware,
                                     ULONG modeWord, PVOID owner, PKEVENT ready,
                                     const Synchronized& synchronized) {
  const ULONG function = FunctionOfChip(modeWord, static_cast<ULONG>(chip.Index()));
  if (!videoPath.Configure(function)) return kStatusVideoPath;
  chip.SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, false);
  std::u16string path;
  if (!firmware.PathForConfiguration(function, path)) return STATUS_UNSUCCESSFUL;
  if (!chip.LoadFirmware(path)) {
    ReportFirmwareFailure(chip.Index(), path, false, STATUS_UNSUCCESSFUL);
    return STATUS_UNSUCCESSFUL;
  }
  KeClearEvent(ready);
  chip.SetBootMode(CodecChip::kCommandStart, modeWord, owner, 0, false);
  const ULONG mask = CodecChip::kBootInterrupt | (videoPath.RenderHd() ? CodecChip::kHdSyncInterrupt : 0);
  synchronized([&chip, mask] { chip.EnableInterrupts(mask); });
  const NTSTATUS booted = WaitForBoot(ready);
  if (!NT_SUCCESS(booted)) ReportFirmwareFailure(chip.Index(), path, true, booted);
  return booted;
}

NTSTATUS ChipBootProtocol::Restart(CodecChip& chip, const FirmwareSelector& firmware, PKEVENT ready,
                                   const Synchronized& synchronized) {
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
