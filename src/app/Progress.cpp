#include "Progress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "app_font.h"
#include "app_texts.h"
#include "window_position.h"

namespace app {

TProgressForm::TProgressForm(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      ProgressLabel(new QLabel(QString::fromUtf8(texts::kProgressLabel), this)),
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

void TProgressForm::keyPressEvent(QKeyEvent* event) {
  // Esc presses the Cancel button, as long as the operation shows it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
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
  if (!event->spontaneous()) CentreOver(*this, mainWindow_.data());
}

}  // namespace app
