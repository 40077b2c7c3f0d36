/*
 * Shows an always-on-top progress window with a heading, an optional detail line, a 0 to 100
 * percent gauge and a Cancel button. Cancel only sets the public Cancelled flag, which the running
 * operation must read for itself. SetDetail shows or hides the detail line, and Relayout then
 * moves the gauge and the button below it and makes the window taller. A close from the window
 * system is ignored, Esc acts as Cancel, and the window centres itself over the main window when
 * the program shows it.
 */
#include "Progress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "app_font.h"
#include "app_texts.h"
#include "window_position.h"

namespace app {

// The window has no parent, so it is a top-level window of its own; mainWindow_ is used only to
// centre it.
TProgressForm::TProgressForm(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      ProgressLabel(new QLabel(QString::fromUtf8(texts::kProgressLabel), this)),
      ProgressDetail(new QLabel(this)),
      ProgressGauge(new QProgressBar(this)),
      BitBtn1(new QPushButton(QString::fromUtf8(texts::kCancel), this)),
      mainWindow_(mainWindow) {
  setWindowTitle(QString::fromUtf8(texts::kProgressTitle));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));

  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->setGeometry(0, 0, kClientWidth, 41);
  ProgressLabel->setAlignment(Qt::AlignCenter);
  ProgressLabel->setWordWrap(true);

  ProgressDetail->setObjectName(QStringLiteral("ProgressDetail"));
  ProgressDetail->setTextFormat(Qt::PlainText);
  ProgressDetail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  ProgressDetail->setWordWrap(true);
  ProgressDetail->hide();

  ProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
  ProgressGauge->setGeometry(21, 48, 220, 25);
  ProgressGauge->setRange(0, 100);
  ProgressGauge->setValue(0);
  ProgressGauge->setTextVisible(true);
  ProgressGauge->setAlignment(Qt::AlignCenter);
  ProgressGauge->setFormat(QStringLiteral("%p%"));
  ProgressGauge->setFont(WindowFont(10));

  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(75, 80, 111, 25);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TProgressForm::BitBtn1Click() {
  Cancelled = true;
}

void TProgressForm::SetDetail(const QString& text) {
  // A device path has no spaces to wrap at: a zero-width space after each '/' and '_' lets a long
  // one wrap there instead of being cut off at the window's edge.
  QString shown = text;
  // The visible text gets the zero-width spaces, but the visibility below is judged on the text as
  // it was passed, so an empty string hides the line.
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  shown.replace(QLatin1Char('_'), QStringLiteral("_\u200B"));
  ProgressDetail->setText(shown);
  ProgressDetail->setVisible(!text.isEmpty());
  Relayout();
}

void TProgressForm::Relayout() {
  constexpr int kMargin = 6;
  constexpr int kGaugeTop = 48;
  constexpr int kButtonTop = 80;
  int below = ProgressLabel->geometry().bottom() + 1;
  // isVisibleTo tests the detail's own hidden state relative to this form, so the layout is right
  // even before the window is on screen.
  if (ProgressDetail->isVisibleTo(this)) {
    const int width = kClientWidth - 2 * kMargin;
    const int height = ProgressDetail->heightForWidth(width);
    ProgressDetail->setGeometry(kMargin, below, width, height);
    below += height;
  }
  const bool gauge = ProgressGauge->isVisibleTo(this);
  // Label bottom 40 gives below 41. A 30-pixel detail makes below 71, gaugeTop 75, buttonTop
  // max(80, 75 + 25 + 7) = 107, and the window 27 pixels taller. Without the detail, gaugeTop
  // stays 48 and buttonTop stays 80.
  const int gaugeTop = std::max(kGaugeTop, below + 4);
  ProgressGauge->move(ProgressGauge->x(), gaugeTop);
  const int buttonTop =
      std::max(kButtonTop, gauge ? gaugeTop + ProgressGauge->height() + 7 : below + 4);
  BitBtn1->move(BitBtn1->x(), buttonTop);
  // The window grows by exactly the distance the button moved below its designed top of 80.
  setFixedSize(kClientWidth, kClientHeight + buttonTop - kButtonTop);
}

void TProgressForm::keyPressEvent(QKeyEvent* event) {
  // Esc presses the Cancel button, as long as the operation shows it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // While the operation hides or disables Cancel, Esc still gets accepted but does nothing.
    if (BitBtn1->isVisibleTo(this) && BitBtn1->isEnabled()) BitBtn1->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent* event) {
  // Only the operation that made the window ends it, by freeing it.
  event->ignore();
}

void TProgressForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example a restore after minimising,
  // so only a show by the program centres the window again.
  if (!event->spontaneous()) CentreOver(*this, mainWindow_.data());
}

}  // namespace app
