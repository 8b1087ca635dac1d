// kdu_compress stand-in: -i source.bmp -o result.jp2 -rate R1,R2 Clayers=n
// Six (n) quality layers whose cumulative rates run geometrically from R2 to R1 bits per pixel.
#include <cmath>
#include <string>

#include "Platform/Imaging/Gdiplus.h"
#include "Tools/Jp2Tools/Jp2Pieces.h"

int main(int argc, char** argv) {
  jp2tools::ToolOptions options = jp2tools::ParseOptions(argc, argv);
  // Each stage has its own exit code: 2 for the command line, 3 for the source, 4 for encoding or
  // layout, 5 for writing.
  if (!options.valid || options.rates.empty() || options.rates.size() > 2) return 2;
  // Without Clayers, each given rate becomes a layer.
  const int layers = options.layers ? options.layers : static_cast<int>(options.rates.size());
  if (layers > 20) return 2;
  const double top = options.rates[0];
  const double bottom = options.rates.size() > 1 ? options.rates[1] : top;
  // EncodeJp2 refuses rates that do not rise strictly, so equal ends are allowed only for a single
  // layer.
  if (bottom > top || (layers > 1 && bottom == top)) return 2;
  std::vector<double> rates;
  for (int k = 0; k < layers; ++k) {
    // Rates 4 and 1 with three layers give 1, 2 and 4. A single layer takes the top rate, which
    // also avoids dividing by zero.
    rates.push_back(layers == 1 ? top
                                : bottom * std::pow(top / bottom, static_cast<double>(k) / (layers - 1)));
  }

  const std::u16string source = QString::fromStdString(options.input).toStdU16String();
  Gdiplus::Bitmap bitmap(source.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return 3;
  const QImage& image = bitmap.Picture();
  jp2tools::Picture picture;
  picture.width = image.width();
  picture.height = image.height();
  // The first coloured pixel ends both loops. A picture that stays grey is encoded with one
  // component instead of three.
  bool grey = true;
  for (int y = 0; y < image.height() && grey; ++y) {
    for (int x = 0; x < image.width() && grey; ++x) {
      const QRgb p = image.pixel(x, y);
      grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
    }
  }
  picture.components = grey ? 1 : 3;
  picture.samples.reserve(static_cast<size_t>(picture.width) * picture.height * picture.components);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // In a grey picture the three channels are equal, so red alone carries the value.
      picture.samples.push_back(static_cast<std::uint8_t>(qRed(p)));
      if (!grey) {
        picture.samples.push_back(static_cast<std::uint8_t>(qGreen(p)));
        picture.samples.push_back(static_cast<std::uint8_t>(qBlue(p)));
      }
    }
  }
  const std::optional<jp2tools::Bytes> jp2 = jp2tools::EncodeJp2(picture, rates);
  // The reduction of the comparison program copies the leading boxes blindly: only that layout will do.
  if (!jp2 || !jp2tools::HasPlainPreamble(*jp2)) return 4;
  return jp2tools::WriteFileInPlace(options.output, *jp2) ? 0 : 5;
}
