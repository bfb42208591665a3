#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/messages/messages.h"

namespace {

// The folders whose sources make the library.
const char *const k_subsystems[] = {"platform", "runtime",   "model",      "splinelib",
                                    "spline",   "geometry",  "pointeval",  "surfint",
                                    "curveint", "operations", "sweep",     "faceter"};

// Name to code of every table entry, from the same list the named codes MSG_<NAME> are made from.
const std::map<std::string, int> &named_codes() {
  static const std::map<std::string, int> codes = {
#define KERNEL_MESSAGE(code, name, text) {"MSG_" #name, code},
#include "runtime/messages/messages.def"
#undef KERNEL_MESSAGE
  };
  return codes;
}

// The argument text of the call whose opening parenthesis is at open, nested parentheses
// included; empty when the text ends first.
std::string call_argument(const std::string &text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return text.substr(open + 1, i - open - 1);
  }
  return std::string();
}

// True when the number at position pos of the argument is a code: the whole argument, or a
// branch of a choice. Other numbers are operands of the condition.
bool number_is_code(const std::string &argument, std::size_t pos) {
  const std::size_t before = pos == 0 ? std::string::npos : argument.find_last_not_of(" \t\n", pos - 1);
  return before == std::string::npos || argument[before] == '?' || argument[before] == ':';
}

// What is wrong with the code constants in a raise call's argument, or empty. Literal codes
// must be in the table; upper-case names must be the table's MSG_<NAME>, whose entry must carry
// that name. A private constant holding a code bypasses the table and is refused. Lower-case
// names are codes passed in from a caller, checked where that caller names them.
std::string argument_fault(const std::string &argument) {
  static const std::regex token(R"(\b([0-9]+|[A-Z][A-Z0-9_]*[A-Z0-9])\b)");
  std::string faults;
  for (std::sregex_iterator it(argument.begin(), argument.end(), token), end; it != end; ++it) {
    const std::string word = (*it)[1].str();
    if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
      if (number_is_code(argument, static_cast<std::size_t>(it->position())) &&
          msg_find(std::stoi(word)) == nullptr)
        faults += " code " + word + " is not in the table;";
      continue;
    }
    const auto named = named_codes().find(word);
    if (named == named_codes().end()) {
      faults += " " + word + " is not a named code of the table;";
      continue;
    }
    const MessageEntry *entry = msg_find(named->second);
    if (entry == nullptr || std::strcmp(msg_entry_name(entry), word.c_str() + 4) != 0)
      faults += " the table's entry " + std::to_string(named->second) + " is not " + word + ";";
  }
  return faults;
}

}  // namespace

TEST(RaisedCodes, ArgumentFaultsAreSeen) {
  const struct {
    const char *argument;
    bool sound;
  } cases[] = {
      {"MSG_POOL_NO_MEMORY", true},
      {"16005", true},
      {"flag != 0 ? MSG_POOL_NO_MEMORY : MSG_POOL_DOUBLE_FREE", true},
      {"code", true},
      {"ERROR_POOL_NO_MEMORY", false},
      {"MSG_NO_SUCH_ENTRY", false},
      {"99999", false},
      {"depth > 99999 ? 99999 : MSG_POOL_NO_MEMORY", false},
      {"depth > 99999 ? MSG_POOL_NO_MEMORY : 16005", true},
      {"check(codes, MSG_POOL_NO_MEMORY, ERROR_OWN)", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(argument_fault(c.argument).empty(), c.sound) << argument_fault(c.argument);
  }
}

// Every code handed to raise_error or raise_warning by name or number anywhere in the library
// must be in the table; a code missing there would reach the host as "unknown".
TEST(RaisedCodes, EveryCodeRaisedInTheSourcesIsInTheTable) {
  namespace fs = std::filesystem;
  const std::regex raise_call(R"(\braise_(error|warning)\s*\()");
  int files = 0;
  int calls = 0;
  for (const char *subsystem : k_subsystems) {
    fs::path dir = fs::path(KERNEL_TEST_SOURCE_DIR) / subsystem;
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
      std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      const std::string text = content.str();
      for (std::sregex_iterator it(text.begin(), text.end(), raise_call), end; it != end; ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
        const std::string argument = call_argument(text, open);
        ++calls;
        const std::string fault = argument_fault(argument);
        EXPECT_TRUE(fault.empty()) << entry.path().string() << " raises " << argument << ":"
                                   << fault;
      }
    }
  }
  EXPECT_GT(files, 0) << "no sources found under " << KERNEL_TEST_SOURCE_DIR;
  // The library raises in hundreds of places: finding none means the scan itself is broken.
  EXPECT_GT(calls, 100) << "the scan found almost no raise calls";
}
