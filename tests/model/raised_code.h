#pragma once
// The error code a piece of kernel code raises, for tests of its error paths.

#include <functional>

#include "platform/structured_exception.h"

// The code of the error f raises, or 0 when it returns.
inline int raised_code(const std::function<void()> &f) {
  try {
    f();
  } catch (const PlatformException &error) {
    return error.code();
  }
  return 0;
}
