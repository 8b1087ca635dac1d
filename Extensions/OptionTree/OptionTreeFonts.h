#pragma once
// The normal and bold fonts that every OptionTree of the process shares. The first live tree makes them,
// the last one to go deletes them.

#include <QFont>
#include <QString>
#include <QStringList>

namespace OptionTreeFonts {

// Counts a tree in (making the fonts for the first) or out (deleting them after the last).
void AddTree();
void RemoveTree();
int LiveTrees();

// Null while no tree lives.
const QFont* Normal();
const QFont* Bold();

// Deletes both fonts and makes them again from the system's menu font.
void Recreate();

// The face name for a menu font: face names of character sets 0, 1 and 2 are replaced by "Tahoma" when a
// family of that name is installed (compared without regard to case), by "MS Sans Serif" otherwise.
QString ChooseFaceName(const QString& menuFace, int charset, const QStringList& installedFamilies);

}  // namespace OptionTreeFonts
