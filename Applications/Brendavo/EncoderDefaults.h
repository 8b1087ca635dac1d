#pragma once
// The built-in encoder record of the source creator.

#include "Include/EncoderParms.h"

namespace brendavo {

void SetDefaultEncoderParms(tZtcKelEncoderType2Parms* parms);

}  // namespace brendavo
