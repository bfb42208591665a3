// Spline surface holders interpolating grids and rows of points, over the library's bicubic
// net interpolation.

#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr int DIMENSION = 3;
// Exact interpolation: no knots are traded for a tolerance.
constexpr double EXACT = 0.0;
// Ends without a given tangent take the four-point estimate, exact on cubic data.
constexpr int FOUR_POINT_END = 1;

// Library records that an unwinding error must not strand.
struct GridOwner {
  SplPointGrid *grid = nullptr;
  ~GridOwner() { spl_grid_destroy(&grid); }
};

struct ListOwner {
  SplPointList *list = nullptr;
  ~ListOwner() { spl_plist_destroy(&list); }
};

// The pair record owns the ring of rows from the moment the first row exists.
struct RowsOwner {
  SplPointListSet *rows = nullptr;
  ~RowsOwner() { spl_plist_pair_destroy(&rows); }
};

SplPointList *optional_list(int count, const Vector3 *vectors) {
  return vectors != nullptr ? point_list_from_vectors(count, vectors) : nullptr;
}

// Adds list behind the last row of the ring.
void append_row(SplPointListSet *rows, SplPointList *list) {
  if (rows->first == nullptr) {
    rows->first = list;
  } else {
    list->prev = rows->last;
    list->next = rows->first;
    rows->last->next = list;
    rows->first->prev = list;
  }
  rows->last = list;
  ++rows->count;
}

}  // namespace

SplineSurfaceData *SplineSurfaceData::interpolate_grid(int rows, int columns,
                                                       const Point3 points[],
                                                       const Vector3 *u_start,
                                                       const Vector3 *u_end,
                                                       const Vector3 *v_start,
                                                       const Vector3 *v_end) {
  if (rows < 1 || columns < 1 || points == nullptr) return nullptr;
  // The grid runs the row index along its first link: that is u.
  GridOwner grid;
  grid.grid = spl_grid_create(rows, columns, DIMENSION);
  SplGridNode *line = grid.grid->corner;
  for (int c = 0; c < columns && line != nullptr; ++c, line = line->up) {
    SplGridNode *node = line;
    for (int r = 0; r < rows && node != nullptr; ++r, node = node->right) {
      const Point3 &p = points[c * rows + r];
      node->vector[0] = p.x;
      node->vector[1] = p.y;
      node->vector[2] = p.z;
    }
  }
  ListOwner l1, l2, l3, l4;
  l1.list = optional_list(columns, u_start);
  l2.list = optional_list(columns, u_end);
  l3.list = optional_list(rows, v_start);
  l4.list = optional_list(rows, v_end);
  int status = 0;
  SplSurface *s = spl_surf_interpolate_grid(grid.grid, EXACT, l1.list, l2.list, FOUR_POINT_END,
                                            FOUR_POINT_END, EXACT, l3.list, l4.list,
                                            FOUR_POINT_END, FOUR_POINT_END, &status);
  return import_surface(s);
}

SplineSurfaceData *SplineSurfaceData::interpolate_rows(int rule_along, int rule_across,
                                                       int row_count, int points_per_row,
                                                       const Point3 points[],
                                                       const Vector3 *u_start,
                                                       const Vector3 *u_end) {
  if (row_count < 1 || points_per_row < 1 || points == nullptr) return nullptr;
  RowsOwner rows;
  rows.rows = spl_plist_pair_create(0, nullptr, nullptr);
  for (int r = 0; r < row_count; ++r)
    append_row(rows.rows, point_list_from_points(points_per_row, points + r * points_per_row));
  ListOwner l1, l2;
  l1.list = optional_list(row_count, u_start);
  l2.list = optional_list(row_count, u_end);
  int status = 0;
  SplSurface *s = spl_surf_interpolate_rows(rows.rows, rule_along, rule_across, l1.list, l2.list,
                                            FOUR_POINT_END, FOUR_POINT_END, EXACT, FOUR_POINT_END,
                                            FOUR_POINT_END, &status);
  return import_surface(s);
}
