#pragma once
// The chip firmware images in the firmware folder: their names, the markers inside a raw image, and the
// installer's file steps (an installation never leaves the folder without an image, a restore never loses
// its backup).

#include <QString>

namespace zentrox::firmware {

inline constexpr const char* kEncoderImage = "encType2.kel";
inline constexpr const char* kDecoderImage = "decType2.kel";
inline constexpr const char* kEncoderBackup = "encType2_default.kel";
inline constexpr const char* kDecoderBackup = "decType2_default.kel";
inline constexpr const char* kCombinedEncoderImage = "encType2.vrd";

enum class Kind { Unknown, Encoder, Decoder };

// The Windows directory followed by "\system32\NRW\Virelda\ESW\".
QString Folder();

bool Exists(const QString& path);

// Offset just past the first occurrence of the marker in the file; 0 when it is absent or the file cannot
// be read.
qint64 FindMarker(const QString& path, const QByteArray& marker);

// "<version, 10 characters>  (mm/dd/yy)" from the "@Release : " marker and the file's modification time;
// empty without the marker.
QString ReadVersion(const QString& path);

// From the character after "Function : ": E encoder, D decoder.
Kind FirmwareKind(const QString& path);

// Copies the image over the target. When the backup is missing, the current image first becomes the
// backup; a failed copy leaves the target as it was and moves the backup back, so the folder keeps its
// image.
bool Install(const QString& image, const QString& target, const QString& currentImage, const QString& backup);

// Copies the backup over the image, then deletes the backup and the extra files; nothing is deleted when
// the copy fails.
bool Restore(const QString& backup, const QString& image, const QString& alsoDelete = QString());

}  // namespace zentrox::firmware
