/*
 * Assembles the default encoder record in a zeroed byte buffer, with multi-byte values low byte
 * first, and copies it over the caller's struct in one step. Bytes not written stay zero.
 */
#include "Applications/Brendavo/EncoderDefaults.h"

#include <cstring>

namespace brendavo {

namespace {

void PutLe16(BYTE* at, unsigned value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutLe32(BYTE* at, unsigned value) {
  PutLe16(at, value);
  PutLe16(at + 2, value >> 16);
}

}  // namespace

void SetDefaultEncoderParms(tZtcKelEncoderType2Parms* parms) {
  BYTE record[sizeof(tZtcKelEncoderType2Parms)] = {};
  const BYTE head[16] = {4, 0, 5, 3, 3, 0, 0, 0, 0x00, 0x00, 0x01, 0x01, 4, 0, 0, 1};
  std::memcpy(record, head, sizeof head);

  // Step sizes: 1, then three per transform level from the coarsest, then zeros.
  const int levels = record[2];
  int step = 0;
  PutLe16(record + 16, 1);
  ++step;
  for (int k = 0; k < levels; ++k) {
    // With 5 levels a takes the values 17, 13, 9, 5, 1, so the table reads 1, 17, 18, 19, 13 and
    // so on to 3. Its 16 entries fill bytes 16 to 47.
    const int a = 4 * levels - 3 - 4 * k;
    for (int i = 0; i < 3; ++i) PutLe16(record + 16 + 2 * step++, static_cast<unsigned>(a + i));
  }
  // Each table is 19 * 2 = 38 bytes long, so they adjoin at 56, 94 and 132 and end at 170.
  for (int i = 0; i < 19; ++i) {
    PutLe16(record + 56 + 2 * i, 320 + i);
    PutLe16(record + 94 + 2 * i, 608 + i);
    PutLe16(record + 132 + 2 * i, 896 + i);
  }
  for (int i = 0; i < 6; ++i) record[170 + i] = static_cast<BYTE>(224 + i);
  for (int k = 1; k <= 16; ++k) PutLe32(record + 176 + 4 * (k - 1), 8192u * k);
  std::memcpy(parms, record, sizeof record);
}

}  // namespace brendavo
