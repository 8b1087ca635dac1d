#pragma once
// Starts the outside viewer on a frame file: "<folder>kdu_show.exe" with the file as its one argument.

#include <QString>
#include <string>

namespace lumivet {

// One argument as a Windows parameter string reads it back: quoted when it holds blanks or quotes, with
// backslashes doubled where they precede a quote.
std::string QuoteWindowsArgument(const std::string& argument);

// The viewer's program path for a viewer folder.
QString ViewerProgram(const QString& viewerFolder);

// Starts the viewer without waiting; nothing looks at whether it started.
void StartViewer(const QString& program, const QString& frameFile);

}  // namespace lumivet
