#include "Driver/Board/BoardBringUp.h"

namespace tressil {

NTSTATUS BoardBringUp::Start(const RegisterWindow* window1, const DriverParameters& parameters,
                             BoardControl& control, CodecChip (&chips)[2], VideoPath& videoPath,
                             HdModule& hdModule, eBoardState& state) {
  state = kBoardStateNone;
  NTSTATUS status = InitializeBoard(window1, control, chips);
  if (!NT_SUCCESS(status)) return status;
  status = InitializeVideoPath(window1, control, videoPath);
  if (!NT_SUCCESS(status)) return status;
  state = DetectState(chips, videoPath);
  if (state == kBoardStateNone) return STATUS_UNSUCCESSFUL;
  ApplyState(state, window1, parameters, chips, videoPath, hdModule);
  return status;
}

NTSTATUS BoardBringUp::InitializeBoard(const RegisterWindow* window1, BoardControl& control,
                                       CodecChip (&chips)[2]) {
  NTSTATUS status = control.Initialize(window1);
  if (!NT_SUCCESS(status)) return status;
  control.PulseLine8();
  for (LONG index = 0; index < 2; ++index) {
    status = chips[index].Initialize(index, window1, &control);
    if (!NT_SUCCESS(status)) return status;
  }
  return STATUS_SUCCESS;
}

NTSTATUS BoardBringUp::InitializeVideoPath(const RegisterWindow* window1, BoardControl& control,
                                           VideoPath& videoPath) {
  return videoPath.Initialize(window1, &control);
}

eBoardState BoardBringUp::DetectState(const CodecChip (&chips)[2], const VideoPath& videoPath) {
  return DecideBoardState(chips[0].Ready(), chips[1].Ready(), videoPath.HdModulePresent(),
                          videoPath.HdVariant());
}

ULONG BoardBringUp::PllWordOfState(LONG state, const DriverParameters& parameters) {
  eDriverParameter which{};
  return DriverParameters::PllParameterOfState(state, which) ? parameters.Get(which) : 0;
}

ULONG BoardBringUp::ApplyState(eBoardState state, const RegisterWindow* window1,
                               const DriverParameters& parameters, CodecChip (&chips)[2],
                               const VideoPath& videoPath, HdModule& hdModule) {
  hdModule.Initialize(window1);
  hdModule.SetVariant(videoPath.HdVariant());
  const ULONG pll = PllWordOfState(state, parameters);
  for (CodecChip& chip : chips) chip.SetPll(pll);
  if (state == kBoardStateHdModule || state == kBoardStateHdVariant) hdModule.Disable();
  return pll;
}

}  // namespace tressil
