// The error log: one line per call, appended to "VR_Error_Log.txt" in the current folder.

#include <cstdio>
#include <ctime>
#include <string>

#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/ZentroxApp.h"
#include "Platform/Files/Paths.h"

namespace {

const char* const kLogFile = "VR_Error_Log.txt";

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a local time the stamp is empty and the line starts directly with its tag.
  if (!localtime_r(&now, &local)) return {};
  char buffer[128];
  const size_t length = std::strftime(buffer, sizeof buffer, "[%m-%d-%Y %I:%M]", &local);
  return std::string(buffer, length);
}

// Builds the whole line in memory, so that the file gets it in a single write. A null source or
// text counts as empty. Source "Open" with code 31 puts "[ERROR][Open: 1F] " between the time
// stamp and the text.
void AppendLine(const char* source, const char* text, bool note, DWORD code) {
  char sourceAndCode[64];
  std::string line = TimeStamp();
  line += note ? "[NOTE]" : "[ERROR]";
  line += "[";
  line += source ? source : "";
  std::snprintf(sourceAndCode, sizeof sourceAndCode, ": %X] ", static_cast<unsigned>(code));
  line += sourceAndCode;
  line += text ? text : "";
  line += "\r\n";  // the line end of a text-mode file
  std::FILE* file = ztc::files::OpenFile(kLogFile, "ab");
  if (!file) return;  // nobody to tell: the line is dropped
  std::fseek(file, 0, SEEK_END);
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace

void LogMessage(QString source, QString text, bool note, DWORD code) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  // The converted byte arrays live until the end of this statement, so both pointers stay valid
  // through the call.
  AppendLine(source.toUtf8().constData(), text.toUtf8().constData(), note, code);
}

void LogMessage(const char* source, const char* text, bool note, DWORD code) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  AppendLine(source, text, note, code);
}
