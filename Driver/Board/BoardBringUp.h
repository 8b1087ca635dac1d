#pragma once
// The board part of the device start once the register windows are mapped: the board control register, the
// two codec chips, the video path, the board state and the chips' PLL word of that state, and the HD module.

#include "Driver/Board/BoardControl.h"
#include "Driver/Board/CodecChip.h"
#include "Driver/Board/HdModule.h"
#include "Driver/Board/VideoPath.h"
#include "Driver/Logic/BoardState.h"
#include "Driver/Logic/DriverParameters.h"

namespace tressil {

class BoardBringUp {
 public:
  // The whole sequence: InitializeBoard, InitializeVideoPath, DetectState and, for a state other than 0,
  // ApplyState. state 0 fails with 0xC0000001; any other failure is the failing step's status. The HD module
  // is disabled here before the bridge's interrupts are enabled, so no interrupt can touch it meanwhile.
  static NTSTATUS Start(const RegisterWindow* window1, const DriverParameters& parameters,
                        BoardControl& control, CodecChip (&chips)[2], VideoPath& videoPath,
                        HdModule& hdModule, eBoardState& state);

  // Board control: initialize and pulse line 8; chips 0 and 1: initialize (detection). A failure here is the
  // start's status.
  static NTSTATUS InitializeBoard(const RegisterWindow* window1, BoardControl& control,
                                  CodecChip (&chips)[2]);
  // The video path: its status (0xC0000001 when the multiplexer does not read back).
  static NTSTATUS InitializeVideoPath(const RegisterWindow* window1, BoardControl& control,
                                      VideoPath& videoPath);
  // The board state from the chips' readiness and the video path's findings.
  static eBoardState DetectState(const CodecChip (&chips)[2], const VideoPath& videoPath);
  // After a state other than 0: the HD module (its variant flag from the video path), the PLL word of the
  // state on both chips, and the HD module disabled on states 3 and 4. Returns the PLL word written.
  static ULONG ApplyState(eBoardState state, const RegisterWindow* window1,
                          const DriverParameters& parameters, CodecChip (&chips)[2],
                          const VideoPath& videoPath, HdModule& hdModule);
  // The PLL word of a board state from the driver's values; 0 for state 0.
  static ULONG PllWordOfState(LONG state, const DriverParameters& parameters);
};

}  // namespace tressil
