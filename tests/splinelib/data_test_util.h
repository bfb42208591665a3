#pragma once
// Fitting data built in code: point lists from packed coordinates and grids of derivative
// vectors.

#include <vector>

#include "splinelib/spline_library.h"

namespace spltest {

// A list of the points packed dim doubles each, in order.
inline SplPointList *make_list(const std::vector<double> &flat, int dim) {
  SplPointList *list = spl_plist_create(nullptr, nullptr, 0, dim);
  for (size_t i = 0; i < flat.size(); i += dim) spl_plist_append_point(list, &flat[i], dim);
  return list;
}

// The list's points packed again, head to tail.
inline std::vector<double> flatten(const SplPointList *list) {
  std::vector<double> out;
  for (const SplPointNode *n = list->head; n != nullptr; n = n->next)
    for (int k = 0; k < list->dimension; ++k) out.push_back(n->point[k]);
  return out;
}

// A point grid of rows x cols vectors owned by the test: rows linked by `up`, columns by `right`.
struct Grid {
  std::vector<SplGridNode> nodes;
  std::vector<std::vector<double>> values;
  SplPointGrid grid{};
  Grid(int rows, int cols, int dim)
      : nodes(rows * cols), values(rows * cols, std::vector<double>(dim)) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        SplGridNode &n = nodes[r * cols + c];
        n.vector = values[r * cols + c].data();
        n.right = c + 1 < cols ? &nodes[r * cols + c + 1] : nullptr;
        n.left = c > 0 ? &nodes[r * cols + c - 1] : nullptr;
        n.up = r + 1 < rows ? &nodes[(r + 1) * cols + c] : nullptr;
        n.down = r > 0 ? &nodes[(r - 1) * cols + c] : nullptr;
      }
    grid = SplPointGrid{dim, cols, rows, &nodes[0], &nodes.back(), nullptr};
  }
};

}  // namespace spltest
