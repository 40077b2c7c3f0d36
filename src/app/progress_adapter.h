#pragma once
// The progress window as the steps see it (platform::Progress), backed by a TProgressForm that is
// shown when made and goes with this object.

#include <memory>

#include "user_interface.h"

class QWidget;

namespace app {

class TProgressForm;

class ProgressAdapter : public platform::Progress {
 public:
  // Makes the window and shows it, centred on `mainWindow` (may be null), without making it modal.
  explicit ProgressAdapter(QWidget* mainWindow);
  ~ProgressAdapter() override;

  void SetLabel(const std::string& text) override;
  std::string Label() const override;
  void SetGaugeVisible(bool visible) override;
  void SetCancelVisible(bool visible) override;
  void SetProgress(int percent) override;
  void SetDetail(const std::string& text) override;
  bool Cancelled() const override;

  TProgressForm& Form() { return *form_; }

 private:
  std::unique_ptr<TProgressForm> form_;
};

}  // namespace app
