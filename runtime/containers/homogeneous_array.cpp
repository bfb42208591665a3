/*
 * Builds, queries and edits rows of homogeneous points, and grids made of such rows, all held in
 * generic arrays. Grid functions fetch a row's handle and pass it to the matching row function, or
 * reach one point in the row by its column index. Points are sharing handles themselves, so moving
 * them in or out of a column shares coordinates instead of copying numbers. Replacing an element
 * shows through every handle on that array, while scaling a point leaves other holders of its
 * coordinates unchanged.
 */
#include "runtime/containers/homogeneous_array.h"

#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

// The cast is unchecked, so net's elements must be GenericArray handles. The result points at the
// handle inside the net, so edits through it reach the stored row.
GenericArray *net_row(GenericArray &net, int i) { return static_cast<GenericArray *>(net.get(i)); }

}  // namespace

GenericArray &homogeneous_point_array(GenericArray &out, int count, int capacity) {
  // A capacity below count is raised to count: 5 points with capacity 3 get 5 slots.
  out = GenericArray(max_int(count, capacity), &g_homogeneous_point_type, count);
  return out;
}

HomogeneousPoint *homogeneous_array_point(GenericArray &array, int i) {
  return static_cast<HomogeneousPoint *>(array.get(i));
}

GenericArray &homogeneous_point_array_from_coordinates(GenericArray &out, unsigned char flags, int n,
                                                       const double *c0, const double *c1,
                                                       const double *c2, const double *c3) {
  homogeneous_point_array(out, n, n);
  const double *columns[4] = {c0, c1, c2, c3};
  const int count = flags & HP_COUNT_MASK;
  for (int i = 0; i < n; ++i) {
    // Zeroed for each point, so coordinates past the fourth stay 0 when the flags ask for more.
    double values[HP_MAX_COORDINATES] = {};
    for (int k = 0; k < count && k < 4; ++k)
      values[k] = columns[k] != nullptr ? columns[k][i] : 0.0;
    *homogeneous_array_point(out, i) = HomogeneousPoint(flags, values);
  }
  return out;
}

GenericArray &homogeneous_point_array_from_points(GenericArray &out, int n, const Point3 *points,
                                                  const double *weights) {
  homogeneous_point_array(out, n, n);
  // Weights of 0 or less give unweighted points, so one array can mix both forms. Without weights,
  // (1, 2, 3) is stored as 1 2 3 1.
  for (int i = 0; i < n; ++i)
    *homogeneous_array_point(out, i) = HomogeneousPoint(points[i], weights != nullptr ? weights[i] : 1.0);
  return out;
}

GenericArray &homogeneous_array_insert_copy(GenericArray &array, const HomogeneousPoint &h, int index) {
  return array.insert_at(&h, index);
}

int homogeneous_array_max_count(GenericArray &array) {
  int largest = 0;
  const int n = array.count();
  for (int i = 0; i < n; ++i) largest = max_int(largest, homogeneous_array_point(array, i)->stored_count());
  return largest;
}

double homogeneous_array_normalise(GenericArray &array) {
  double largest = 0.0;
  const int n = array.count();
  for (int i = 0; i < n; ++i) largest = max_double(largest, homogeneous_array_point(array, i)->norm());
  // Stops before dividing by a zero or tiny norm, which an empty array also gives.
  if (largest <= g_resolution) return largest;
  const double factor = 1.0 / largest;
  // Elements sharing coordinates are still scaled once each, because scaling first separates a
  // shared point. Norms 2 and 4 give factor 0.25 and become 0.5 and 1.
  for (int i = 0; i < n; ++i) homogeneous_array_point(array, i)->scale_in_place(factor);
  return factor;
}

int homogeneous_array_is_weighted(GenericArray &array) {
  const int n = array.count();
  for (int i = 0; i < n; ++i)
    if (homogeneous_array_point(array, i)->is_weighted()) return 1;
  return 0;
}

GenericArray &homogeneous_array_add_weights(GenericArray &array) {
  const int n = array.count();
  for (int i = 0; i < n; ++i) homogeneous_array_point(array, i)->add_weight();
  return array;
}

std::ostream &homogeneous_array_print(std::ostream &stream, GenericArray &array) {
  const int n = array.count();
  for (int i = 0; i < n; ++i) {
    homogeneous_point_print(stream, *homogeneous_array_point(array, i));
    stream << "\n";
  }
  stream << "(end of points)" << std::endl;
  return stream;
}

int homogeneous_net_max_count(GenericArray &net) {
  int largest = 0;
  const int rows = net.count();
  for (int i = 0; i < rows; ++i) largest = max_int(largest, homogeneous_array_max_count(*net_row(net, i)));
  return largest;
}

int homogeneous_net_is_weighted(GenericArray &net) {
  const int rows = net.count();
  for (int i = 0; i < rows; ++i)
    if (homogeneous_array_is_weighted(*net_row(net, i))) return 1;
  return 0;
}

GenericArray &homogeneous_net_add_weights(GenericArray &net) {
  const int rows = net.count();
  for (int i = 0; i < rows; ++i) homogeneous_array_add_weights(*net_row(net, i));
  return net;
}

GenericArray &homogeneous_net_column(GenericArray &net, GenericArray &out, int c) {
  const int rows = net.count();
  // Filled completely before out is assigned, so out may be net itself or one of its rows.
  GenericArray column;
  homogeneous_point_array(column, rows, rows);
  for (int i = 0; i < rows; ++i) *homogeneous_array_point(column, i) = *homogeneous_array_point(*net_row(net, i), c);
  out = column;
  return out;
}

int homogeneous_net_set_column(GenericArray &net, GenericArray &column, int c) {
  const int rows = net.count();
  // The column needs at least as many points as the net has rows, and each row must reach index c;
  // extra column points are ignored.
  for (int i = 0; i < rows; ++i) *homogeneous_array_point(*net_row(net, i), c) = *homogeneous_array_point(column, i);
  return rows;
}

std::ostream &homogeneous_net_print(std::ostream &stream, GenericArray &net) {
  const int rows = net.count();
  for (int i = 0; i < rows; ++i) homogeneous_array_print(stream, *net_row(net, i));
  stream << "(end of net)" << std::endl;
  return stream;
}
