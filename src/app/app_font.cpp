#include "app_font.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>

#include "app_texts.h"

namespace app {
namespace {

struct Candidate {
  const char* family;
  double scale;  // pixel size relative to the designed font's, so that texts keep their width
};

// In order of preference. Where the line height of a font at the designed size would not let the
// four lines of the first step's text fit their place, that font is drawn a little smaller.
constexpr Candidate kCandidates[] = {
    {texts::kFontFamily, 1.0}, {"Microsoft Sans Serif", 1.0},
    {"Liberation Sans", 1.0},  {"Arial", 1.0},
    {"DejaVu Sans", 1.0},      {"Nimbus Sans", 0.92},
    {"Helvetica", 0.92},
};

// Qt lists a family found from several foundries as "Family [Foundry]"; the bare name is compared.
QString BareFamily(const QString& family) {
  const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
  return bracket < 0 ? family : family.left(bracket);
}

const Candidate* InstalledCandidate() {
  QStringList installed;
  for (const QString& family : QFontDatabase::families()) installed << BareFamily(family);
  for (const Candidate& c : kCandidates) {
    if (installed.contains(QString::fromUtf8(c.family), Qt::CaseInsensitive)) return &c;
  }
  return nullptr;
}

}  // namespace

QFont WindowFont(int points, bool bold) {
  static const Candidate* const chosen = InstalledCandidate();
  QFont font;
  double scale = 1.0;
  if (chosen) {
    font.setFamily(QString::fromUtf8(chosen->family));
    scale = chosen->scale;
  } else {
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(QStringLiteral("Sans Serif"));
  }
  constexpr double kPixelsPerPoint = 96.0 / 72.0;
  font.setPixelSize(static_cast<int>(std::lround(points * kPixelsPerPoint * scale)));
  font.setBold(bold);
  return font;
}

}  // namespace app
