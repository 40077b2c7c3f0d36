/*
 * Turns the Qt event loop a bounded number of times until a condition holds, for tests that wait
 * on queued work.
 */
#include "modal_driver.h"

#include <QCoreApplication>

namespace apptest {

bool TurnEventLoopUntil(const std::function<bool()>& done, int turns) {
  // done() is checked before each turn, so a condition that already holds, or zero turns,
  // processes no events at all.
  for (int i = 0; i < turns && !done(); ++i) QCoreApplication::processEvents();
  return done();
}

}  // namespace apptest
