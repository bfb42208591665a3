#include "tests/layers/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

int layer_rank(const std::vector<std::string> &layers, const std::string &name) {
  const auto found = std::find(layers.begin(), layers.end(), name);
  return found == layers.end() ? -1 : static_cast<int>(found - layers.begin());
}

bool is_source(const fs::path &path) { return path.extension() == ".h" || path.extension() == ".cpp"; }

}  // namespace

std::vector<IncludeViolation> include_layers_check(const fs::path &root, const std::vector<std::string> &layers,
                                                   const std::vector<std::string> &self_contained) {
  static const std::regex quoted_include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<IncludeViolation> violations;
  for (const std::string &layer : layers) {
    const fs::path folder = root / layer;
    if (!fs::is_directory(folder)) continue;
    const int rank = layer_rank(layers, layer);
    const bool alone = std::find(self_contained.begin(), self_contained.end(), layer) != self_contained.end();
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        if (!std::regex_search(text, match, quoted_include)) continue;
        const std::string included = match[1];
        const std::string top = included.substr(0, included.find('/'));
        const int included_rank = layer_rank(layers, top);
        if (included_rank < 0) continue;
        const bool upward = included_rank > rank;
        const bool leaves_alone_layer = alone && included_rank != rank;
        if (upward || leaves_alone_layer) {
          violations.push_back({fs::relative(entry.path(), root).generic_string(), line, included});
        }
      }
    }
  }
  std::sort(violations.begin(), violations.end(),
            [](const IncludeViolation &a, const IncludeViolation &b) {
              return a.file != b.file ? a.file < b.file : a.line < b.line;
            });
  return violations;
}
