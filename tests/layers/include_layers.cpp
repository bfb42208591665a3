/*
 * Scans the sources of each layer line by line and reports the quoted includes that break the
 * declared order. A layer's rank is its place in the list, and an include is judged by the rank of
 * its first path part against that of the file's layer. When both ranks are equal, the rooms of
 * the layer decide in the same way, using the table that parse_layer_rooms builds from the build's
 * text. Paths that name no listed layer or room are passed over, and the result is sorted so that
 * callers can rely on its order.
 */
#include "tests/layers/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Returns the index in the list, or -1 for a name that is no layer; callers test for the negative
// value.
int layer_rank(const std::vector<std::string> &layers, const std::string &name) {
  const auto found = std::find(layers.begin(), layers.end(), name);
  return found == layers.end() ? -1 : static_cast<int>(found - layers.begin());
}

bool is_source(const fs::path &path) { return path.extension() == ".h" || path.extension() == ".cpp"; }

// Lower than any room, whose ranks start at 1, so each room may include the layer's top-level
// files but not the reverse.
constexpr int k_layer_top = 0;
constexpr int k_room_not_judged = -1;

// A path's place among its layer's rooms: k_layer_top for a file directly in the layer's folder,
// 1 + the room's index for a file in a room, k_room_not_judged otherwise. path starts at the layer.
int room_rank(const std::vector<std::string> &rooms, const std::string &path) {
  const std::size_t first = path.find('/');
  if (first == std::string::npos) return k_room_not_judged;
  const std::size_t second = path.find('/', first + 1);
  if (second == std::string::npos) return k_layer_top;
  // Only the first folder below the layer counts, so deeper folders belong to its room. With rooms
  // low and high, surfint/high/upper.h has rank 2.
  const std::string room = path.substr(first + 1, second - first - 1);
  const auto found = std::find(rooms.begin(), rooms.end(), room);
  return found == rooms.end() ? k_room_not_judged : 1 + static_cast<int>(found - rooms.begin());
}

bool leaves_room_order(const LayerRooms &rooms, const std::string &layer, const std::string &file,
                       const std::string &included) {
  const auto layer_rooms = rooms.find(layer);
  if (layer_rooms == rooms.end()) return false;
  const int from = room_rank(layer_rooms->second, file);
  const int to = room_rank(layer_rooms->second, included);
  // Equal ranks are allowed: files of one room may include each other. An unjudged path on either
  // side never counts as a violation.
  return from != k_room_not_judged && to != k_room_not_judged && to > from;
}

}  // namespace

// "a:x,y|b:z" gives a the rooms x, y and b the room z. An entry without a colon is skipped, empty
// room names are dropped, and a layer named twice gathers its rooms in one list.
LayerRooms parse_layer_rooms(const std::string &text) {
  LayerRooms rooms;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const std::size_t colon = entry.find(':');
    if (colon != std::string::npos) {
      std::vector<std::string> &list = rooms[entry.substr(0, colon)];
      std::size_t from = colon + 1;
      // from may equal the size, after a trailing comma or a bare colon: nothing is added then,
      // and the next step ends the loop.
      while (from <= entry.size()) {
        std::size_t comma = entry.find(',', from);
        if (comma == std::string::npos) comma = entry.size();
        if (comma > from) list.push_back(entry.substr(from, comma - from));
        from = comma + 1;
      }
    }
    start = end + 1;
  }
  return rooms;
}

std::vector<IncludeViolation> include_layers_check(const fs::path &root, const std::vector<std::string> &layers,
                                                   const std::vector<std::string> &self_contained,
                                                   const LayerRooms &rooms) {
  // Static, so the pattern is compiled once. Angle-bracket includes and lines that begin with
  // comment signs do not match.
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
        // Without a slash, find gives npos and the whole name is taken, which normally matches no
        // layer.
        const std::string top = included.substr(0, included.find('/'));
        const int included_rank = layer_rank(layers, top);
        if (included_rank < 0) continue;
        const bool upward = included_rank > rank;
        // Stricter than the upward rule: a lower layer is refused too.
        const bool leaves_alone_layer = alone && included_rank != rank;
        // Relative to the root and with forward slashes on every platform, as room_rank needs: it
        // splits at '/' and expects the layer first.
        const std::string file = fs::relative(entry.path(), root).generic_string();
        const bool up_the_rooms = included_rank == rank && leaves_room_order(rooms, layer, file, included);
        if (upward || leaves_alone_layer || up_the_rooms) violations.push_back({file, line, included});
      }
    }
  }
  // Directory iteration has no set order, so without the sort the reports could differ between
  // machines.
  std::sort(violations.begin(), violations.end(),
            [](const IncludeViolation &a, const IncludeViolation &b) {
              return a.file != b.file ? a.file < b.file : a.line < b.line;
            });
  return violations;
}
