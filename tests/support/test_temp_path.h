#pragma once
// A temporary file path of the running test: its process, suite and name are in it, so tests that
// ctest runs side by side, or two test runs on one machine, never share a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

inline std::string test_temp_path(const char *name) {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + std::to_string(getpid()) + "." + test->test_suite_name() + "." +
         test->name() + "." + name;
}
