#pragma once
// The files of a comparison: names derived from one another by text replacement, sizes, and waits for
// files that outside programs write.

#include <QString>
#include <functional>

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Guid.h"

namespace ferrowin {

// Replaces every occurrence of `from` in the file name part (after the last backslash or slash) of the
// path. When the name holds no occurrence, one without regard to case is replaced; when it holds none at all,
// `to` is appended. So a derived name never equals the path it came from and never leaves its folder.
QString DeriveName(const QString& path, const QString& from, const QString& to);

// The file the JPEG quality search writes for a source image: a BMP's ".bmp" becomes "_tmp.jpg", any other
// name's ".jpg" does (decided on the file name, not on its folders).
QString SizeMatchedJpegName(const QString& source);

// The file name after the last backslash (or slash).
QString FileNameOf(const QString& path);

// The path as one quoted argument of a tool's command line: in double quotes, a quote inside it escaped and
// the backslashes in front of such a quote doubled, as the Windows command-line rules read them back. A name
// holding a quote stays one argument; a name without quotes that does not end in a backslash comes out as
// "<path>".
QString QuotedArgument(const QString& path);

// The file's size in bytes, opened for reading with others reading; 0xFFFFFFFF when it cannot be opened.
DWORD QueryFileSize(const QString& path);
bool FileExists(const QString& path);
// Kilobytes as shown: the bytes divided by 1024, rounded up.
DWORD KilobytesUp(DWORD bytes);

// Polls for the file every 100 ms; true once it exists, false after polls + 1 waits.
// `wait` is the pause between looks (the tests' own, to count them).
bool WaitForFile(const QString& path, int polls, const std::function<void(DWORD)>& wait);

// The index of the first image encoder whose MIME type equals the text exactly, its class id in *clsid; -1
// when there is none.
int FindEncoderByMime(const char16_t* mimeType, CLSID* clsid);

// Saves the image file as JPEG at the given quality (or the encoder's default when quality < 0); false when
// the image cannot be loaded or saved.
bool SaveAsJpeg(const QString& sourceImage, const QString& jpegPath, int quality);

// The quality search of the size-matched JPEG: the next quality to try after a file of `kilobytes` at
// quality q, or -1 when the search stops (inside the band of 5 percent, or no room left).
struct QualitySearch {
  int q = 50;
  int low = 0;
  int high = 100;
  // True when the search goes on; q then holds the next quality.
  bool Next(DWORD kilobytes, DWORD target);
};

}  // namespace ferrowin
