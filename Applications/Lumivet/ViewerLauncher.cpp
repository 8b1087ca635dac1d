#include "Applications/Lumivet/ViewerLauncher.h"

#include "Platform/Files/Process.h"

namespace lumivet {

std::string QuoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == '\\') ++backslashes, ++i;
    if (i == argument.size()) {
      quoted.append(backslashes * 2, '\\');  // the closing quote must stay a delimiter
      break;
    }
    if (argument[i] == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted.push_back(argument[i]);
  }
  quoted.push_back('"');
  return quoted;
}

QString ViewerProgram(const QString& viewerFolder) {
  return QString("%1kdu_show.exe").arg(viewerFolder);
}

void StartViewer(const QString& program, const QString& frameFile) {
  // The file as one argument, quoted as needed: a folder with blanks or quotes must not split it.
  const std::string parameters = QuoteWindowsArgument(frameFile.toUtf8().toStdString());
  ShellExecute(nullptr, "open", program.toUtf8().constData(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace lumivet
