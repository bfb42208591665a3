#include <gtest/gtest.h>

#include <string>

#include "runtime/startup/version_report.h"
#include "tests/runtime/output_capture.h"

namespace {

TEST(VersionReport, NumbersAndTheFileVersion) {
  EXPECT_EQ(version_major(), 1);
  EXPECT_EQ(version_minor(), 5);
  EXPECT_EQ(version_point(), 2);
  EXPECT_EQ(version_file_number(), 105);
  EXPECT_EQ(build_number(), 0);
  ASSERT_NE(build_text(), nullptr);
  EXPECT_LE(std::string(build_text()).size(), 27u);
}

TEST(VersionReport, PrintShowsTheNumbersAndBuildTextButNoBuildNumber) {
  CapturedStream out;
  version_print(out.file());
  const std::string text = out.text();
  EXPECT_NE(text.find("1.5.2"), std::string::npos);
  EXPECT_NE(text.find(build_text()), std::string::npos);
  EXPECT_EQ(text.find("build number"), std::string::npos) << "the build number is 0";
  version_print(nullptr);
}

TEST(VersionReport, ListsEndAtTheirZeroAndTheBuildListIsEmpty) {
  EXPECT_EQ(build_list()[0], 0);
  CapturedStream out;
  build_list_print(out.file());
  EXPECT_EQ(out.text(), "build list:\n  (empty)\n");

  struct Case {
    const char *name;
    const int *(*list)();
    void (*print)(FILE *);
  };
  const Case cases[] = {{"a", version_list_a, version_list_a_print},
                        {"b", version_list_b, version_list_b_print},
                        {"c", version_list_c, version_list_c_print}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (const int *value = c.list(); *value != 0; ++value) expected += "  " + std::to_string(*value) + "\n";
    CapturedStream listed;
    c.print(listed.file());
    EXPECT_EQ(listed.text(), expected);
  }
}

}  // namespace
