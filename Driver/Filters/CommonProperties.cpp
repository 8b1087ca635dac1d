/*
 * Answers the property requests that several filters have in common, with the device and any
 * filter state passed in by the caller. A Get fills the caller's buffer from the board or from the
 * stored driver parameters, and a Set writes to the board, changes a parameter or selects an I2C
 * register. Sets that change stored settings save the parameters afterwards, so they outlast the
 * request.
 */
#include "Driver/Filters/CommonProperties.h"

#include <algorithm>

#include "Driver/Device/BoardDriver.h"
#include "Driver/Logic/ModeWord.h"
#include "Include/BoardProperties.h"

namespace tressil {

BoardDevice* DeviceOfFilter(PKSFILTER filter) {
  return filter == nullptr ? nullptr : BoardDevice::FromKsDevice(KsFilterGetDevice(filter));
}

namespace {

DriverParameters& Parameters() {
  return BoardDriver::Instance()->Parameters();
}

void SaveParameters() {
  if (BoardDriver* driver = BoardDriver::Instance()) driver->SaveParameters();
}

}  // namespace

// A Get returns the registers and a memory window of both chips. What a Set does depends on the
// mode word: with chips in use it writes their memory, with none in use it sets the PLL words of
// both.
NTSTATUS CommonProperties::ChipRegisters(PropertyRequest& request, BoardDevice& device,
                                         const bool (&activeFlags)[2], ULONG modeWord) {
  constexpr ULONG kSize = sizeof(tChipRegisterBlock);
  if (request.IsGet()) {
    if (request.RequestLength() < kSize) return STATUS_INVALID_PARAMETER;
    const NTSTATUS sized = request.CheckGetLength(kSize);
    if (sized != STATUS_SUCCESS) return sized;
    // The caller's record in the instance data says where each chip's memory window is.
    tChipRegisterBlock caller{};
    // The copy is limited to the shorter of the two lengths; whatever a short record leaves out
    // stays zero.
    std::memcpy(&caller, request.InstanceData(), std::min<ULONG>(request.InstanceLength(), kSize));
    tChipRegisterBlock block{};
    device.ReadChipRegisters(block);
    for (ULONG c = 0; c < 2; ++c) {
      block.chip[c].chipActive = activeFlags[c] ? 1 : 0;
      block.chip[c].skipMemory = 0;
      // The window address has to be in the block before ReadChipMemory runs, since that call is
      // given nothing else to find the window by.
      block.chip[c].memoryAddress = caller.chip[c].memoryAddress;
    }
    device.ReadChipMemory(block);
    request.Answer(&block, kSize);
    return STATUS_SUCCESS;
  }
  tChipRegisterBlock block{};
  if (!request.ReadRecord(&block, kSize)) return STATUS_INVALID_PARAMETER;
  if (ChipCount(modeWord) > 0) {
    // A window that does not read back as written (read-only memory, or a chip that changed it) failed.
    return device.WriteChipMemory(block) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
  }
  for (LONG c = 0; c < 2; ++c) {
    // The halves join into one word: high 0x0012 and low 0x0034 give 0x00120034.
    const ULONG word = (static_cast<ULONG>(block.chip[c].pllHigh) << 16) + block.chip[c].pllLow;
    device.SetChipPll(c, word);
  }
  SaveParameters();
  return STATUS_SUCCESS;
}

NTSTATUS CommonProperties::VideoConnector(PropertyRequest& request, BoardDevice& device,
                                          eDriverParameter which) {
  if (request.IsGet()) {
    if (request.DataLength() < sizeof(ULONG)) return STATUS_BUFFER_TOO_SMALL;
    // In this board state a Get reports the diagnostic value whatever is stored; a Set still
    // stores its value.
    const ULONG value = device.GetBoardState() == kBoardStateHdVariant ? VIDEOCONNECTOR_HD_DIAGNOSTIC
                                                                       : Parameters().Get(which);
    request.Answer(&value, sizeof(value));
    return STATUS_SUCCESS;
  }
  ULONG value = 0;
  if (!request.ReadRecord(&value, sizeof(value))) return STATUS_INVALID_PARAMETER;
  Parameters().Set(which, value);
  SaveParameters();
  return STATUS_SUCCESS;
}

// Reading takes two requests: a Set with a nonzero mode stores device and register in the
// selection, and a later Get reads from there, not from the address in its own record. A Set with
// mode 0 writes its data byte at once and leaves the selection alone.
NTSTATUS CommonProperties::I2c(PropertyRequest& request, BoardDevice& device, I2cSelection& selection) {
  if (request.DataLength() < sizeof(tI2CAccess)) return STATUS_BUFFER_TOO_SMALL;
  auto* access = static_cast<tI2CAccess*>(request.Data());
  if (request.IsGet()) {
    UCHAR data = 0;
    if (!device.I2cRead(selection.Device(), selection.Register(), data)) return STATUS_UNSUCCESSFUL;
    // Only the data byte of the caller's record is changed; its other fields go back as they came.
    access->data = data;
    request.SetInformation(sizeof(tI2CAccess));
    return STATUS_SUCCESS;
  }
  if (access->mode != 0) {
    selection.Select(access->deviceAddress, access->registerIndex);
    return STATUS_SUCCESS;
  }
  return device.I2cWrite(access->deviceAddress, access->registerIndex, access->data) ? STATUS_SUCCESS
                                                                                     : STATUS_UNSUCCESSFUL;
}

}  // namespace tressil
