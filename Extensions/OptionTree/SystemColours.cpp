/*
 * Maps the tree's colour names to roles of the application palette. The palette is fetched anew on
 * each call, so a changed palette takes effect at the next paint with no cache to refresh.
 */
#include "Extensions/OptionTree/SystemColours.h"

#include <QApplication>
#include <QPalette>

namespace SystemColours {
namespace {
QPalette Palette() {
  return QApplication::palette();
}
}  // namespace

QColor Window() {
  return Palette().color(QPalette::Active, QPalette::Base);
}
QColor ButtonFace() {
  return Palette().color(QPalette::Active, QPalette::Button);
}
QColor ButtonText() {
  return Palette().color(QPalette::Active, QPalette::ButtonText);
}
QColor ButtonShadow() {
  return Palette().color(QPalette::Active, QPalette::Mid);
}
// Taken from the Disabled group, so it differs from normal text even where a style has no grey
// role.
QColor GreyText() {
  return Palette().color(QPalette::Disabled, QPalette::Text);
}
QColor Highlight() {
  return Palette().color(QPalette::Active, QPalette::Highlight);
}
QColor HighlightText() {
  return Palette().color(QPalette::Active, QPalette::HighlightedText);
}
QColor WindowText() {
  return Palette().color(QPalette::Active, QPalette::WindowText);
}
}  // namespace SystemColours
