#pragma once
// The library is built with hidden visibility, so that a host sees only its interface: each header
// that the umbrella headers in kernel/ reach brackets its declarations with these, exporting its
// classes, functions and globals, and no other header does (the install checks both).
#define KERNEL_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KERNEL_EXPORT_END _Pragma("GCC visibility pop")
