/*
 * Paints the main window's logo. paintEvent scales the painter from the 240 × 40 design grid to
 * the widget's size, and DrawChip and DrawName then draw in grid units. No background is painted,
 * so the parent shows through.
 */
#include "logo_widget.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

// The picture is drawn on a 240 × 40 design grid and scaled to the control's size.
constexpr qreal kDesignWidth = 240;
constexpr qreal kDesignHeight = 40;

void DrawChip(QPainter& p) {
  const QRectF body(8, 7, 34, 26);
  const QColor pin(150, 150, 160);
  p.setPen(Qt::NoPen);
  p.setBrush(pin);
  // Five pins on each of the top and bottom edges, 6.5 apart from 3 units in, so x runs from 11 to
  // 37. Each pin is 3 wide and sticks out 4 units.
  for (int i = 0; i < 5; ++i) {
    const qreal x = body.left() + 3 + i * 6.5;
    p.drawRect(QRectF(x, body.top() - 4, 3, 4));
    p.drawRect(QRectF(x, body.bottom(), 3, 4));
  }
  // Three pins on each side, at y 12, 19 and 26.
  for (int i = 0; i < 3; ++i) {
    const qreal y = body.top() + 5 + i * 7;
    p.drawRect(QRectF(body.left() - 4, y, 4, 3));
    p.drawRect(QRectF(body.right(), y, 4, 3));
  }
  QLinearGradient shade(body.topLeft(), body.bottomRight());
  shade.setColorAt(0, QColor(70, 70, 80));
  shade.setColorAt(1, QColor(25, 25, 32));
  p.setBrush(shade);
  p.drawRoundedRect(body, 2.5, 2.5);
  p.setBrush(QColor(120, 120, 130));
  p.drawEllipse(QPointF(body.left() + 5, body.top() + 5), 1.8, 1.8);

  QFont mark(QStringLiteral("DejaVu Sans"));
  mark.setPixelSize(9);
  mark.setBold(true);
  p.setFont(mark);
  p.setPen(QColor(230, 230, 235));
  // The "32" is centred in the body shifted 4 units down.
  p.drawText(body.adjusted(0, 4, 0, 0), Qt::AlignCenter, QStringLiteral("32"));
}

void DrawName(QPainter& p) {
  QFont name(QStringLiteral("DejaVu Sans"));
  name.setPixelSize(26);
  name.setBold(true);
  QPainterPath path;
  path.addText(QPointF(56, 29), name, QStringLiteral("pic32"));
  // "boot" starts where the bold "pic32" advance ends, so the two words join, the second in the
  // regular weight.
  const qreal split = 56 + QFontMetricsF(name).horizontalAdvance(QStringLiteral("pic32"));
  QPainterPath tail;
  QFont light = name;
  light.setBold(false);
  tail.addText(QPointF(split, 29), light, QStringLiteral("boot"));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(178, 34, 34));
  p.drawPath(path);
  p.setBrush(QColor(40, 60, 110));
  p.drawPath(tail);
}

}  // namespace

LogoWidget::LogoWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void LogoWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The two axes scale separately: a 480 × 40 widget doubles only the widths, stretching the
  // picture.
  p.scale(width() / kDesignWidth, height() / kDesignHeight);
  DrawChip(p);
  DrawName(p);
}

}  // namespace app
