/*
 * Converts typed text to integers without reporting errors, so unreadable input simply ends up as
 * 0 or as zero digits.
 */
#include "Libraries/Zentrox/NumberText.h"

#include <cstdint>
#include <limits>

#include "Libraries/Zentrox/Zentrox.h"

namespace zentrox {

QString PadHex8(const QString& digits) {
  return digits.size() >= 8 ? digits : QString(8 - digits.size(), QChar('0')) + digits;
}

// The padding matters because ConvertToHex reads from the left: "0x1F" becomes "0000001F" and
// gives 31, while a bare "1F" would give 0x1F000000.
DWORD ReadHexAfterPrefix(const QString& text) {
  return ConvertToHex(PadHex8(text.mid(2)));
}

int ReadDecimal(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                   text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // One above the largest int, so that a minus sign can still reach -2147483648. Capping after
  // each digit keeps the 64-bit value from overflowing however long the text is.
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    if (value > limit) value = limit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int>(value);
}

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return 0;
}

}  // namespace zentrox
