#pragma once
// The main window as the ini store's placement routines see it: state, outer position and size.

#include "IniFls.h"

class QWidget;

namespace app {

class FormPlacement : public platform::WindowPlacement {
 public:
  // `resizable`: whether the window's border lets the user change its size.
  FormPlacement(QWidget& window, bool resizable) : window_(window), resizable_(resizable) {}

  int State() const override;
  void SetState(int state) override;
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetLeft(int v) override;
  void SetTop(int v) override;
  void SetWidth(int v) override;
  void SetHeight(int v) override;
  bool Resizable() const override { return resizable_; }

 private:
  QWidget& window_;
  bool resizable_;
};

}  // namespace app
