#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/messages.h"

namespace {

// The folders whose sources make the library.
const char *const k_subsystems[] = {"platform", "runtime",   "model",      "splinelib",
                                    "spline",   "geometry",  "pointeval",  "surfint",
                                    "curveint", "operations", "sweep",     "faceter"};

}  // namespace

// Every literal code handed to raise_error or raise_warning anywhere in the library must have a
// name and text in the table; a code missing there would reach the host as "unknown".
TEST(RaisedCodes, EveryLiteralCodeInTheSourcesIsInTheTable) {
  namespace fs = std::filesystem;
  const std::regex raise_call(R"(raise_(error|warning)\s*\(\s*(-?[0-9]+)\s*\))");
  int files = 0;
  for (const char *subsystem : k_subsystems) {
    fs::path dir = fs::path(KERNEL_TEST_SOURCE_DIR) / subsystem;
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
      std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      const std::string text = content.str();
      for (std::sregex_iterator it(text.begin(), text.end(), raise_call), end; it != end; ++it) {
        int code = std::stoi((*it)[2].str());
        EXPECT_NE(msg_find(code), nullptr)
            << entry.path().string() << " raises " << code << ", which is not in messages.def";
      }
    }
  }
  EXPECT_GT(files, 0) << "no sources found under " << KERNEL_TEST_SOURCE_DIR;
}
