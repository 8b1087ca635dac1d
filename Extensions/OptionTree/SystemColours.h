#pragma once
// The system colours the option tree paints with, from the application's palette.

#include <QColor>

namespace SystemColours {
QColor Window();         // window background
QColor ButtonFace();     // dialog and button face
QColor ButtonText();     // button text
QColor ButtonShadow();   // grid lines and box frames
QColor GreyText();       // disabled text
QColor Highlight();      // selected row
QColor HighlightText();  // text on the selected row
QColor WindowText();
}  // namespace SystemColours
