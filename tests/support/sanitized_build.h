#pragma once
// KERNEL_TEST_SANITIZED is defined in a build under the address sanitizer, which replaces the
// allocator (so allocation-failure injection cannot run) and makes every evaluation many times
// slower (so the heaviest sampling tests take fewer samples there; the default build runs them in
// full).
#if defined(__SANITIZE_ADDRESS__)
#define KERNEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERNEL_TEST_SANITIZED 1
#endif
#endif

// The sample count of a heavy sampling test: full, or a tenth of it under the sanitizer.
constexpr int sanitized_sample_count(int full) {
#ifdef KERNEL_TEST_SANITIZED
  return full / 10;
#else
  return full;
#endif
}
