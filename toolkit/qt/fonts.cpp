#include "toolkit/qt/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <string>
#include <system_error>

#include "toolkit/qt/qt_text.h"

namespace tk::detail {
namespace {

const QString& SongFace() {
  static const QString face = QString::fromUtf8("宋体");
  return face;
}

// The pixel sizes at which the Song stand-in carries bitmaps of its own.
constexpr int kSmallestBitmapSize = 11;
constexpr int kLargestBitmapSize = 16;

bool HasStandInBitmaps(int pixelSize) {
  return pixelSize >= kSmallestBitmapSize && pixelSize <= kLargestBitmapSize;
}

// Qt draws a face's own bitmaps only where it draws that face without
// smoothing, and smoothed, the stand-in's thin Ming strokes come out grey at
// these sizes. So fontconfig, which Qt asks how to draw each face at each
// size, is told to draw the stand-in unsmoothed there. Told through
// fontconfig rather than each QFont, it holds for this face alone (another
// Song face may carry no bitmaps), wherever it is drawn, pictures included.
void DrawStandInBitmaps() {
  const std::string rule =
      "<fontconfig><match target=\"font\">"
      "<test name=\"family\" compare=\"contains\"><string>AR PL UMing</string></test>"
      "<test name=\"pixelsize\" compare=\"more_eq\"><double>" + std::to_string(kSmallestBitmapSize) +
      "</double></test>"
      "<test name=\"pixelsize\" compare=\"less_eq\"><double>" + std::to_string(kLargestBitmapSize) +
      "</double></test>"
      "<edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>"
      "</match></fontconfig>";
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.c_str()), FcTrue);
}

}  // namespace

void InstallFonts() {
  // Before the first control asks for a font: Qt consults fontconfig when it
  // first loads a face at a size and keeps what it loaded, so a rule added
  // later would miss the sizes already in use.
  DrawStandInBitmaps();
  const QStringList songStandIns = {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                    QStringLiteral("AR PL UMing TW")};
  QFont::insertSubstitutions(SongFace(), songStandIns);
  QFont::insertSubstitutions(QStringLiteral("SimSun"), {QStringLiteral("AR PL UMing CN")});
  QFont applicationFont(SongFace());
  applicationFont.setPixelSize(kDefaultFontHeight);
  applicationFont.setHintingPreference(QFont::PreferNoHinting);
  QApplication::setFont(applicationFont);
}

QFont ToQFont(const Font& font) {
  QFont qfont = font.face.empty() ? QApplication::font() : QFont(ToQString(font.face));
  const int height = font.height > 0 ? font.height : kDefaultFontHeight;
  qfont.setPixelSize(height);
  qfont.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  qfont.setHintingPreference(QFont::PreferNoHinting);
  // The stand-in has no bold face, so bold is its regular emboldened by a
  // pixel, and the advances Qt lays text out by leave that pixel out: the
  // bitmaps' strokes would touch their neighbours'. A pixel of spacing gives
  // each character its width back (the layouts' bold labels count on it).
  if (font.bold && HasStandInBitmaps(height)) qfont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return qfont;
}

FontConfigurationPreload::FontConfigurationPreload() {
  try {
    reader_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to spare: the configuration is read when first needed.
  }
}

FontConfigurationPreload::~FontConfigurationPreload() {
  if (reader_.joinable()) reader_.join();
}

}  // namespace tk::detail
