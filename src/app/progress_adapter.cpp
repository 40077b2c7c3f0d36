/*
 * Forwards each platform::Progress call to the widgets of the TProgressForm it owns, converting
 * between std::string and QString. The form is shown in the constructor and destroyed together
 * with the adapter.
 */
#include "progress_adapter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "Progress.h"

namespace app {

ProgressAdapter::ProgressAdapter(QWidget* mainWindow)
    : form_(std::make_unique<TProgressForm>(mainWindow)) {
  form_->show();
}

ProgressAdapter::~ProgressAdapter() = default;

void ProgressAdapter::SetLabel(const std::string& text) {
  form_->ProgressLabel->setText(QString::fromStdString(text));
}

std::string ProgressAdapter::Label() const {
  return form_->ProgressLabel->text().toStdString();
}

void ProgressAdapter::SetGaugeVisible(bool visible) {
  form_->ProgressGauge->setVisible(visible);
  // Relayout comes after the visibility change so the form's layout takes the shown or hidden
  // gauge into account.
  form_->Relayout();
}

void ProgressAdapter::SetCancelVisible(bool visible) {
  form_->BitBtn1->setVisible(visible);
}

void ProgressAdapter::SetProgress(int percent) {
  // Out-of-range values are pinned: 130 shows 100, -5 shows 0.
  form_->ProgressGauge->setValue(std::clamp(percent, 0, 100));
}

void ProgressAdapter::SetDetail(const std::string& text) {
  form_->SetDetail(QString::fromStdString(text));
}

bool ProgressAdapter::Cancelled() const {
  return form_->Cancelled;
}

}  // namespace app
