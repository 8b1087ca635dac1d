#pragma once
// The group of items that shows one encoder parameter record (codec page: one, capture page: one per chip),
// with ids relative to the chip's offset, and its reading back with the ranges and defaults of each field.

#include "Extensions/OptionTree/OptionTree.h"
#include "Include/EncoderParms.h"

namespace board_pages {

void BuildEncoderGroup(OptionTree& tree, const tZtcKelEncoderType2Parms& parms, int offset, UINT titleId);
void ReadBackEncoderGroup(OptionTree& tree, tZtcKelEncoderType2Parms& parms, int offset);

}  // namespace board_pages
