/*
 * Keeps one pair of fonts for all trees, made from the menu font and counted by live trees.
 * AddTree and RemoveTree have to be called in pairs, because the count alone decides when the
 * fonts are made and dropped. A pointer from Normal or Bold is valid only until Recreate runs or
 * the last tree goes.
 */
#include "Extensions/OptionTree/OptionTreeFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <memory>

namespace OptionTreeFonts {
namespace {

int g_liveTrees = 0;
std::unique_ptr<QFont> g_normal;
std::unique_ptr<QFont> g_bold;

// The screen's character set: the platform's text is Unicode, which the window system reports as the default
// (ANSI) set.
constexpr int kScreenCharset = 0;
constexpr int kMaxFaceName = 31;  // 32 characters with the terminator

void Make() {
  QFont menu = QApplication::font("QMenu");
  QString face = menu.family().left(kMaxFaceName);
  // With character set 0 the menu's own face is never kept; its other font settings are.
  face = ChooseFaceName(face, kScreenCharset, QFontDatabase::families());
  g_normal = std::make_unique<QFont>(menu);
  g_normal->setFamily(face);
  g_normal->setBold(false);
  // Has to follow setBold, which sets a weight of its own.
  g_normal->setWeight(menu.weight());
  g_normal->setItalic(menu.italic());
  g_bold = std::make_unique<QFont>(*g_normal);
  g_bold->setWeight(QFont::Bold);  // 700
}

void Delete() {
  g_normal.reset();
  g_bold.reset();
}

}  // namespace

void AddTree() {
  if (g_liveTrees++ == 0) Make();
}

void RemoveTree() {
  if (g_liveTrees > 0 && --g_liveTrees == 0) Delete();
}

int LiveTrees() {
  return g_liveTrees;
}

const QFont* Normal() {
  return g_normal.get();
}

const QFont* Bold() {
  return g_bold.get();
}

void Recreate() {
  Delete();
  Make();
}

QString ChooseFaceName(const QString& menuFace, int charset, const QStringList& installedFamilies) {
  if (charset != 0 && charset != 1 && charset != 2) return menuFace;
  for (const QString& family : installedFamilies)
    if (family.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0) return QStringLiteral("Tahoma");
  return QStringLiteral("MS Sans Serif");
}

}  // namespace OptionTreeFonts
