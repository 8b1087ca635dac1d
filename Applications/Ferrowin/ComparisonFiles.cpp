/*
 * Derives the names of a comparison's files, measures and awaits those files, and writes JPEGs
 * through GDI+, which must have been started beforehand. Paths are converted to UTF-8 for the file
 * calls and passed as UTF-16 to GDI+. QualitySearch keeps its state between calls: save at q,
 * measure the kilobytes, pass them to Next, and repeat while it returns true.
 */
#include "Applications/Ferrowin/ComparisonFiles.h"

#include <vector>

#include "Platform/Files/Clock.h"
#include "Platform/Files/Files.h"
#include "Platform/Imaging/Gdiplus.h"

namespace ferrowin {

QString DeriveName(const QString& path, const QString& from, const QString& to) {
  // lastIndexOf gives -1 when there is no separator, so cut becomes 0 and the whole path counts as
  // the name.
  const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1;
  const QString folder = path.left(cut);
  QString name = path.mid(cut);
  if (name.contains(from, Qt::CaseSensitive)) {
    name.replace(from, to, Qt::CaseSensitive);
  } else if (name.contains(from, Qt::CaseInsensitive)) {
    name.replace(from, to, Qt::CaseInsensitive);
  } else {
    name += to;
  }
  return folder + name;
}

QString SizeMatchedJpegName(const QString& source) {
  const bool bmp = FileNameOf(source).contains("bmp", Qt::CaseInsensitive);
  // A name with neither extension gets the text appended: "photo.png" becomes "photo.png_tmp.jpg".
  return DeriveName(source, bmp ? ".bmp" : ".jpg", "_tmp.jpg");
}

QString FileNameOf(const QString& path) {
  return path.mid(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1);
}

QString QuotedArgument(const QString& path) {
  QString quoted = "\"";
  int backslashes = 0;
  for (const QChar c : path) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // The backslashes before the quote are already in the output. Adding as many again plus one
      // doubles them and escapes the quote: one backslash becomes three.
      if (c == '"') quoted.append(QString(backslashes + 1, '\\'));
      backslashes = 0;
    }
    quoted.append(c);
  }
  quoted.append(QString(backslashes, '\\'));  // before the closing quote
  return quoted + "\"";
}

DWORD QueryFileSize(const QString& path) {
  const QByteArray name = path.toUtf8();
  HANDLE file = CreateFile(name.constData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFF;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size;
}

bool FileExists(const QString& path) {
  const DWORD attributes = GetFileAttributes(path.toUtf8().constData());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD KilobytesUp(DWORD bytes) {
  // Widened to 64 bits so that adding 1023 cannot wrap. 1025 bytes give 2, and 0 gives 0.
  return static_cast<DWORD>((static_cast<ULONGLONG>(bytes) + 1023) / 1024);
}

bool WaitForFile(const QString& path, int polls, const std::function<void(DWORD)>& wait) {
  if (FileExists(path)) return true;
  for (int waits = 1;; ++waits) {
    wait(100);
    // There is no look after the last wait. With polls = 2 there are three waits and three looks,
    // counting the one before the loop. polls must not be negative.
    if (waits == polls + 1) return false;
    if (FileExists(path)) return true;
  }
}

int FindEncoderByMime(const char16_t* mimeType, CLSID* clsid) {
  UINT count = 0;
  UINT size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return -1;
  // The size covers the strings behind the array as well. MimeType points into this buffer, so it
  // must live through the loop.
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (std::u16string_view(encoders[i].MimeType) == std::u16string_view(mimeType)) {
      *clsid = encoders[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool SaveAsJpeg(const QString& sourceImage, const QString& jpegPath, int quality) {
  CLSID encoder{};
  if (FindEncoderByMime(u"image/jpeg", &encoder) < 0) return false;
  Gdiplus::Image image(reinterpret_cast<const WCHAR*>(sourceImage.utf16()));
  if (image.GetLastStatus() != Gdiplus::Ok) return false;
  const auto* target = reinterpret_cast<const WCHAR*>(jpegPath.utf16());
  if (quality < 0) return image.Save(target, &encoder, nullptr) == Gdiplus::Ok;
  ULONG value = static_cast<ULONG>(quality);
  Gdiplus::EncoderParameters parameters{};
  parameters.Count = 1;
  // Holds a pointer to value, which must therefore stay in scope until Save returns.
  parameters.Parameter[0] = {Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &value};
  return image.Save(target, &encoder, &parameters) == Gdiplus::Ok;
}

// Halves the range between low and high. With target 100, 200 KB at q = 50 sets high to 50 and q
// to 25; 60 KB there sets low to 25 and q to 25 + 12 = 37.
bool QualitySearch::Next(DWORD kilobytes, DWORD target) {
  const double s = kilobytes;
  const double band = 1.05 * target;
  if (s < band && s > 0.95 * target) return false;
  const int old = q;
  if (s > band) {
    high = q;
    q = low + (q - low) / 2;
    // Compares the quality just tried: at low + 1 the halving yields low itself, so nothing new is
    // left to try.
    return old > low + 1;
  }
  low = q;
  q = q + (high - q) / 2;
  return old < high - 1;
}

}  // namespace ferrowin
