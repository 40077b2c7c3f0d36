#include "DL_RS232_SetNum.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app_texts.h"

namespace app {
namespace {

// The list is wider than in the original (105 pixels) so that an entry such as
// "COM12 (/dev/ttyUSB3)" can be read; the dialog and its buttons grow by the same amount.
constexpr int kWidening = 80;
constexpr int kListWidth = 105 + kWidening;
// A /dev/serial/by-id path can be long; past this the closed list shows the start of the entry.
constexpr int kMaxListWidth = 560;
constexpr int kArrowAndFrame = 36;  // room for the drop-down arrow and the frame, in pixels

}  // namespace

TDL_RS232_SetNumDlg::TDL_RS232_SetNumDlg(QWidget* parent)
    : FixedDialog(parent, texts::kPortNumberTitle, 337 + kWidening, 85),
      Label1(new QLabel(QString::fromUtf8(texts::kPortNumberLabel), this)),
      PCB(new QComboBox(this)),
      OKBtn(MakeOkButton(152 + kWidening, 48)),
      CancelBtn(MakeCancelButton(244 + kWidening, 48)) {
  Label1->setObjectName(QStringLiteral("Label1"));
  PlaceLabel(Label1, 8, 8, 201, 13);
  PCB->setObjectName(QStringLiteral("PCB"));
  PCB->setGeometry(224, 8, kListWidth, 21);
  PCB->setEditable(false);
  PCB->setFocus();
}

void TDL_RS232_SetNumDlg::SetEntries(const std::vector<std::string>& entries, int selected) {
  PCB->clear();
  for (const std::string& entry : entries) PCB->addItem(QString::fromStdString(entry));
  PCB->setCurrentIndex(selected >= 0 && selected < PCB->count() ? selected : -1);
  // The closed list grows, and the dialog with it, until the longest entry fits.
  int longest = 0;
  for (int i = 0; i < PCB->count(); ++i) {
    longest = std::max(longest, PCB->fontMetrics().horizontalAdvance(PCB->itemText(i)));
  }
  const int grow = std::min(kMaxListWidth, longest + kArrowAndFrame) - PCB->width();
  if (grow > 0) {
    PCB->resize(PCB->width() + grow, PCB->height());
    setFixedWidth(width() + grow);
    for (QPushButton* button : {OKBtn, CancelBtn}) button->move(button->x() + grow, button->y());
  }
  // A long device path (a /dev/serial/by-id link) is shown whole in the open list.
  QAbstractItemView* view = PCB->view();
  view->setMinimumWidth(std::max(kListWidth, view->sizeHintForColumn(0) + 24));
}

std::optional<int> TDL_RS232_SetNumDlg::Choose() {
  if (exec() != QDialog::Accepted || PCB->currentIndex() < 0) return std::nullopt;
  return PCB->currentIndex();
}

}  // namespace app
