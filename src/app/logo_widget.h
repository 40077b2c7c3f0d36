#pragma once
// The main window's picture: a small chip with pins beside the name "pic32boot", drawn on a
// transparent background and scaled to the control.

#include <QWidget>

namespace app {

class LogoWidget : public QWidget {
 public:
  explicit LogoWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
