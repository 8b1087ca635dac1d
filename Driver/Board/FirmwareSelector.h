#pragma once
// Which firmware file a chip loads for its function. The encoder path's extension is chosen before each
// configuration: ".kel" when that file opens, else ".vrd" when that one opens, else ".kel" (whose load then
// fails). The decoder firmware is always the raw image "decType2.kel".
//
// One selector serves both chips of a board: a pin's configuration may choose the extension while a worker
// restarts the other pin's chip from the path last chosen, so the path is read and replaced under a lock.

#include <mutex>
#include <string>

#include "Platform/Base/WinTypes.h"

namespace tressil {

class FirmwareSelector {
 public:
  static const char16_t* const kEncoderPath;  // "\SystemRoot\system32\nrw\Virelda\ESW\encType2.vrd"
  static const char16_t* const kDecoderPath;  // "\SystemRoot\system32\nrw\Virelda\ESW\decType2.kel"

  FirmwareSelector();

  // Chooses the encoder path's extension in place.
  void ChooseEncoderExtension();
  // The file of a configuration (the encoder extension is chosen first): encoder functions (1, 4-7, 12) the
  // encoder path, decoder functions (2, 8-11, 13-15) the decoder path; false for any other function.
  bool PathForConfiguration(ULONG function, std::u16string& path);
  // The file of a restart: the encoder path as last chosen for the encoder functions 1, 4 and 5 and the
  // two-chip captures 6, 7 and 12 (which recover from a failed transfer by a restart), the decoder path for
  // 2, 8 and 9; false for any other function.
  bool PathForRestart(ULONG function, std::u16string& path) const;

  std::u16string EncoderPath() const;

 private:
  mutable std::mutex lock_;  // guards encoderPath_; held only to copy or replace it
  std::u16string encoderPath_;
};

}  // namespace tressil
