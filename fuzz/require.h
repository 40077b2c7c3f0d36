#pragma once
// Require(condition): aborts, so that libFuzzer counts it as a crash, when a promise of the code
// under test does not hold.

#include <cstdlib>

inline void Require(bool condition) {
  if (!condition) std::abort();
}
