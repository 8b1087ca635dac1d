#pragma once
// Number entry of the dialogs: "0x" hexadecimal fields padded to the 8 digits that ConvertToHex reads,
// decimal fields read the way the C library's atoi does.

#include <QString>

#include "Platform/Base/WinTypes.h"

namespace zentrox {

// Pads on the left with the character 0 up to 8 characters; longer text stays as it is.
QString PadHex8(const QString& digits);

// Drops the first two characters, pads and reads the rest with ConvertToHex.
DWORD ReadHexAfterPrefix(const QString& text);

// Leading blanks, an optional sign, then digits up to the first other character; no digits give 0; the
// result is clamped to the signed 32-bit range.
int ReadDecimal(const QString& text);

// Digit value of a hexadecimal character (0-9, A-F, a-f); 0 for every other character.
int HexDigitValue(QChar c);

}  // namespace zentrox
