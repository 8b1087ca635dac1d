#include "Applications/Lumivet/ViewerLauncher.h"

#include "Applications/Lumivet/LumivetPlatform.h"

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
  platform::StartProgram(program.toStdString(), QuoteWindowsArgument(frameFile.toStdString()));
}

}  // namespace lumivet
