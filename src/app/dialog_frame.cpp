/*
 * Builds the fixed-size dialog frame the port dialogs share. The constructor sets the title, the
 * title-bar buttons, the size and the designed 8-point font. The button helpers place 80 × 27
 * buttons wired to accept or reject. PlaceLabel can only widen a label, and the dialog is centred
 * again on each show the program makes.
 */
#include "dialog_frame.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "app_font.h"
#include "app_texts.h"
#include "window_position.h"

namespace app {
namespace {

constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 27;

}  // namespace

FixedDialog::FixedDialog(QWidget* parent, const char* title, int clientWidth, int clientHeight)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(title));
  setFixedSize(clientWidth, clientHeight);
  setFont(WindowFont(8));
}

QPushButton* FixedDialog::MakeOkButton(int left, int top) {
  auto* button = new QPushButton(QString::fromUtf8(texts::kOk), this);
  button->setObjectName(QStringLiteral("OKBtn"));
  button->setGeometry(left, top, kButtonWidth, kButtonHeight);
  // As the default button, OK answers Enter even while another control has focus.
  button->setDefault(true);
  connect(button, &QPushButton::clicked, this, &QDialog::accept);
  return button;
}

QPushButton* FixedDialog::MakeCancelButton(int left, int top) {
  // QDialog itself answers Esc with reject(), the same as this button.
  auto* button = new QPushButton(QString::fromUtf8(texts::kCancel), this);
  button->setObjectName(QStringLiteral("CancelBtn"));
  button->setGeometry(left, top, kButtonWidth, kButtonHeight);
  // Without this, Cancel would become the default button whenever it took focus, and Enter would
  // then reject instead of accept.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, &QDialog::reject);
  return button;
}

void FixedDialog::PlaceLabel(QLabel* label, int left, int top, int width, int height) {
  const QSize needed = label->sizeHint();
  // Sizes only grow: a 100 × 13 place for a text that needs 112 × 15 becomes 112 × 15, while a
  // shorter text keeps 100 × 13.
  label->setGeometry(left, top, std::max(width, needed.width()), std::max(height, needed.height()));
}

void FixedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows coming from the window system, such as a restore after minimising, are spontaneous and
  // leave the position alone.
  if (!event->spontaneous()) CentreOnScreen(*this);
}

}  // namespace app
