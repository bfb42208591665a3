#pragma once
// The error code a piece of kernel code raises, for tests of its error paths.

#include <utility>

#include "platform/structured_exception.h"

// The code of the error f raises, or 0 when it returns.
template <class F>
int raised_code(F &&f) {
  try {
    std::forward<F>(f)();
  } catch (const PlatformException &error) {
    return error.code();
  }
  return 0;
}
