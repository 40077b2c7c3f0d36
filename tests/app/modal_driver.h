#pragma once
// Acting on a modal window from inside its own event loop: the test arranges what to do before
// the code under test opens the window, and it is done as soon as the window is up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace apptest {

// Waits (turning the event loop) until the active modal window is a T, then calls `act` with it.
// Checks again at each turn of the loop, so a modal window that is closing is passed over; gives
// up with a test failure after `turns` turns.
template <typename T>
void WhenModal(std::function<void(T*)> act, int turns = 100000) {
  QTimer::singleShot(0, [act, turns] {
    if (T* window = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      if (window->isVisible()) {
        act(window);
        return;
      }
    }
    if (turns > 0) {
      WhenModal<T>(act, turns - 1);
    } else {
      ADD_FAILURE() << "the expected modal window did not open";
    }
  });
}

// Turns the event loop until `done` holds, at most `turns` times; true when it holds.
bool TurnEventLoopUntil(const std::function<bool()>& done, int turns = 1000);

}  // namespace apptest
