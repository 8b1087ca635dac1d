/*
 * Locates the driver's firmware folder, identifies images by text markers inside them, and swaps
 * images in and out. FindMarker supplies the offset from which ReadVersion and FirmwareKind read.
 * Install and Restore both write through ReplaceWithCopy, and the order of their moves and
 * deletions decides which image survives a failure.
 */
#include "Libraries/Zentrox/FirmwareImages.h"

#include <sys/stat.h>

#include <QByteArray>
#include <cstdio>
#include <ctime>

#include "Platform/Files/Paths.h"

namespace zentrox::firmware {

namespace {

QByteArray Local(const QString& path) {
  return path.toUtf8();
}

// The whole file, or nothing when it cannot be read.
QByteArray ReadAll(const QString& path) {
  QByteArray data;
  std::FILE* file = ztc::files::OpenFile(Local(path).constData(), "rb");
  if (!file) return data;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    data.append(buffer, static_cast<qsizetype>(n));
  std::fclose(file);
  return data;
}

// Copies source over target through a temporary file beside the target, so that a failed copy leaves the
// target as it was.
bool ReplaceWithCopy(const QString& source, const QString& target) {
  const QString temporary = target + ".new";
  DeleteFile(Local(temporary).constData());
  if (!CopyFile(Local(source).constData(), Local(temporary).constData(), FALSE)) {
    DeleteFile(Local(temporary).constData());
    return false;
  }
  // The old target has to go first, because MoveFile does not overwrite an existing file.
  DeleteFile(Local(target).constData());
  if (MoveFile(Local(temporary).constData(), Local(target).constData())) return true;
  DeleteFile(Local(temporary).constData());
  return false;
}

}  // namespace

QString Folder() {
  char windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectory(windows, MAX_PATH);
  // For a buffer that is too small the call returns the size it needs, so a length of MAX_PATH or
  // more is not a path length. The closing backslash below matters, as callers append bare file
  // names.
  const QString base = length > 0 && length < MAX_PATH ? QString::fromUtf8(windows, length) : QString();
  return base + "\\system32\\NRW\\Virelda\\ESW\\";
}

bool Exists(const QString& path) {
  const DWORD attributes = GetFileAttributes(Local(path).constData());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns the offset just past the marker, or 0 if it is absent. A match cannot yield 0, since it
// adds the marker's length: "Function : " found at 100 gives 111.
qint64 FindMarker(const QString& path, const QByteArray& marker) {
  const QByteArray data = ReadAll(path);
  const qsizetype at = data.indexOf(marker);
  return at < 0 ? 0 : at + marker.size();
}

QString ReadVersion(const QString& path) {
  const qint64 offset = FindMarker(path, "@Release : ");
  if (offset == 0) return QString();
  const QByteArray data = ReadAll(path);
  // Takes at most ten bytes and fewer near the end of the file; a zero byte ends the version
  // earlier.
  QByteArray version = data.mid(offset, 10);
  const qsizetype zero = version.indexOf('\0');
  if (zero >= 0) version.truncate(zero);
  QString date;
  struct stat status {};
  if (::stat(ztc::files::NativePath(Local(path).constData()).c_str(), &status) == 0) {
    std::tm local{};
    char text[32];
    if (localtime_r(&status.st_mtime, &local) && std::strftime(text, sizeof text, "%m/%d/%y", &local) > 0) {
      date = text;
    }
  }
  // The date is the file's modification time. If it cannot be read, the parentheses stay empty.
  return QString::fromLatin1(version) + "  (" + date + ")";
}

Kind FirmwareKind(const QString& path) {
  const qint64 offset = FindMarker(path, "Function : ");
  if (offset == 0) return Kind::Unknown;
  const QByteArray data = ReadAll(path);
  // The marker may be the last thing in the file, leaving no letter to read after it.
  if (offset >= data.size()) return Kind::Unknown;
  switch (data[offset]) {
    case 'E':
      return Kind::Encoder;
    case 'D':
      return Kind::Decoder;
    default:
      return Kind::Unknown;
  }
}

bool Install(const QString& image, const QString& target, const QString& currentImage,
             const QString& backup) {
  bool movedToBackup = false;
  // An existing backup is never replaced, so the first image moved aside is kept through later
  // installs.
  if (!Exists(backup) && Exists(currentImage)) {
    movedToBackup = MoveFile(Local(currentImage).constData(), Local(backup).constData());
  }
  if (ReplaceWithCopy(image, target)) return true;
  // Undoes only a move made by this call; a backup from an earlier install stays where it is.
  if (movedToBackup) MoveFile(Local(backup).constData(), Local(currentImage).constData());
  return false;
}

// The backup is deleted only after its copy is in place, so a failed restore can be tried again.
bool Restore(const QString& backup, const QString& image, const QString& alsoDelete) {
  if (!ReplaceWithCopy(backup, image)) return false;
  DeleteFile(Local(backup).constData());
  if (!alsoDelete.isEmpty()) DeleteFile(Local(alsoDelete).constData());
  return true;
}

}  // namespace zentrox::firmware
