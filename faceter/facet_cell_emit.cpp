/*
 * Turns the leaves of a cell tree into triangles or polygons. emit_walk goes down from the given
 * cell, and fct_emit_leaf reads a leaf's corner and side midpoint items and passes the pieces to
 * the one callback that was given. The number of midpoints picks a template, which is turned to
 * start at the right side. g_fct_emit_cell names the current leaf for the callback, and the two
 * entry functions clear it after their walk.
 */
#include "faceter/facet_cell_emit.h"

FctCell *g_fct_emit_cell = nullptr;

namespace {

struct Emitter {
  void *s[8];
  FctCellTriangle triangle;
  FctCellPolygon polygon;

  // Templates count on from a starting slot, so indices leave 0 to 7 at both ends: -2 wraps to 6
  // and 9 to 1. The second % is needed because -2 % 8 is -2 in C++.
  void *at(int slot) const { return s[((slot % 8) + 8) % 8]; }
  void tri(int a, int b, int c) const {
    if (triangle != nullptr) {
      triangle(at(a), at(b), at(c));
    } else if (polygon != nullptr) {
      void *items[3] = {at(a), at(b), at(c)};
      polygon(3, items);
    }
  }
  // A quadrilateral, or in triangle mode its two triangles (a, b, c) and (d, e, f) as listed.
  void quad(int a, int b, int c, int d, int t0, int t1, int t2, int t3, int t4, int t5) const {
    if (triangle != nullptr) {
      tri(t0, t1, t2);
      tri(t3, t4, t5);
    } else if (polygon != nullptr) {
      void *items[4] = {at(a), at(b), at(c), at(d)};
      polygon(4, items);
    }
  }
};

void emit_walk(FctCell *cell, FctCellTriangle triangle, FctCellPolygon polygon, int depth) {
  if (cell == nullptr || depth > 4 * k_fct_max_cell_level) return;
  if (cell->child_count == 0) {
    fct_emit_leaf(cell, triangle, polygon);
    return;
  }
  const int count = cell->child_count > 3 ? 4 : cell->child_count;
  for (int i = 0; i < count; ++i) emit_walk(cell->children[i], triangle, polygon, depth + 1);
}

}  // namespace

void fct_emit_leaf(FctCell *leaf, FctCellTriangle triangle, FctCellPolygon polygon) {
  g_fct_emit_cell = leaf;
  Emitter e{{}, triangle, polygon};
  void *corners[4];
  void *mid[4];
  fct_cell_corner_items(leaf, corners);
  const int m = fct_cell_edge_midpoints(leaf, mid);
  // Slots run counter-clockwise from the bottom left: corners at 0, 2, 4 and 6, and the midpoint
  // of side i at 2i + 1, null where that side is whole.
  for (int i = 0; i < 4; ++i) {
    e.s[2 * i] = corners[i];
    e.s[2 * i + 1] = mid[i];
  }
  switch (m) {
    case 0:
      e.quad(0, 2, 4, 6, 0, 2, 4, 0, 4, 6);
      break;
    case 1: {
      int k = 0;
      while (k < 8 && e.s[k + 1] == nullptr) k += 2;
      e.tri(k, k + 1, k - 2);
      e.tri(k + 1, k + 2, k + 4);
      e.tri(k + 1, k + 4, k - 2);
      break;
    }
    case 2:
      if (e.s[1] != nullptr && e.s[5] != nullptr) {
        e.quad(0, 1, 5, 6, 0, 1, 6, 1, 5, 6);
        e.quad(1, 2, 4, 5, 1, 2, 5, 2, 4, 5);
      } else if (e.s[3] != nullptr && e.s[7] != nullptr) {
        e.quad(0, 2, 3, 7, 2, 3, 0, 3, 7, 0);
        e.quad(7, 3, 4, 6, 3, 4, 7, 4, 6, 7);
      } else {
        // The midpoints lie on adjacent sides, and d is the corner before the first of them.
        // Midpoints at 7 and 1 give d = 6: d + 1 is 7, and d + 3 is 9, which wraps to 1.
        int d = 0;
        if (e.s[1] != nullptr)
          d = e.s[3] != nullptr ? 0 : 6;
        else if (e.s[5] != nullptr)
          d = e.s[3] != nullptr ? 2 : 4;
        e.tri(d, d + 1, d - 2);
        e.tri(d + 1, d + 2, d + 3);
        e.tri(d + 1, d + 3, d - 2);
        e.tri(d + 3, d + 4, d - 2);
      }
      break;
    case 3: {
      int k = 0;
      while (k < 8 && e.s[k + 1] != nullptr) k += 2;
      e.quad(k, k + 2, k + 3, k - 1, k, k + 2, k - 1, k + 2, k + 3, k - 1);
      e.tri(k + 3, k + 4, k + 5);
      e.tri(k + 3, k + 5, k - 1);
      e.tri(k + 5, k + 6, k - 1);
      break;
    }
    default:
      e.tri(0, 1, 7);
      e.tri(1, 2, 3);
      e.tri(4, 5, 3);
      e.tri(5, 6, 7);
      e.quad(1, 3, 5, 7, 1, 3, 7, 5, 7, 3);
      break;
  }
}

int fct_emit_cells_triangles(FctCell *cell, FctCellTriangle triangle) {
  if (cell == nullptr) return 0;
  emit_walk(cell, triangle, nullptr, 0);
  g_fct_emit_cell = nullptr;
  return 1;
}

int fct_emit_cells_polygons(FctCell *cell, FctCellPolygon polygon) {
  if (cell == nullptr) return 0;
  emit_walk(cell, nullptr, polygon, 0);
  g_fct_emit_cell = nullptr;
  return 1;
}
