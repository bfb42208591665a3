#pragma once
// Stand-in for the platform's structured exceptions: an exception object that carries the kernel's
// error code from raise_error to the nearest operation frame.

#include <exception>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class PlatformException : public std::exception {
 public:
  explicit PlatformException(int code) noexcept : code_(code) {}
  int code() const noexcept { return code_; }
  const char *what() const noexcept override { return "kernel error"; }

 private:
  int code_;
};

[[noreturn]] void platform_raise_exception(int code);

KERNEL_EXPORT_END
