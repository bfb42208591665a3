#pragma once
// A point or vector of one to seven coordinates, optionally followed by a weight: the control
// points of the spline definition data. The coordinate storage is shared between copies (with a
// share count) and copied on the first write. A weighted point stores its coordinates already
// multiplied by the weight: (w x, w y, w z, w). Arithmetic first brings both operands to one
// coordinate form, so points of different dimension and weightedness combine.

#include <initializer_list>
#include <ostream>

#include "runtime/containers/generic_array.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

constexpr unsigned char HP_COUNT_MASK = 7;  // stored coordinates, the weight included
constexpr unsigned char HP_WEIGHTED = 8;    // the last stored coordinate is a weight
constexpr unsigned char HP_VECTOR = 16;     // a direction: implicit weight 0, never divided
constexpr int HP_MAX_COORDINATES = 7;

class HomogeneousPoint {
 public:
  HomogeneousPoint() = default;  // empty: no storage, flags 0
  // New storage holding the flags' count of values; the flags are stored unchanged.
  HomogeneousPoint(unsigned char flags, const double *values);
  HomogeneousPoint(unsigned char flags, std::initializer_list<double> values);
  // w > 0: (w x, w y, w z, w), weighted; otherwise (x, y, z) unweighted. Never a vector.
  HomogeneousPoint(const Point3 &p, double w);
  HomogeneousPoint(const Vector3 &v, double w);
  HomogeneousPoint(const HomogeneousPoint &h);  // shares h's storage
  HomogeneousPoint &operator=(const HomogeneousPoint &src) { return assign(src); }
  ~HomogeneousPoint() { release(); }

  // Releases the storage (freed with its last handle); the handle becomes empty.
  void release();
  // Releases this storage, then shares src's.
  HomogeneousPoint &assign(const HomogeneousPoint &src);
  // out gets a private copy of the coordinates and flags (out may be this handle).
  HomogeneousPoint &unshare(HomogeneousPoint &out) const;
  // Appends the implicit weight (0 for a vector, 1 for a point) unless one is stored; the other
  // coordinates are not multiplied.
  HomogeneousPoint &add_weight();

  int stored_count() const { return flags & HP_COUNT_MASK; }
  int unweighted_count() const { return stored_count() - (is_weighted() ? 1 : 0); }
  bool is_weighted() const { return (flags & HP_WEIGHTED) != 0; }
  bool is_vector() const { return (flags & HP_VECTOR) != 0; }
  bool is_empty() const { return share_count == nullptr; }
  // Stored coordinate i (the weight included), 0 beyond the stored count.
  double stored(int i) const { return i >= 0 && i < stored_count() ? coordinates[i] : 0.0; }
  int share_count_value() const { return share_count != nullptr ? *share_count : 0; }

  // The stored weight, else 0 for a vector and 1 for a point.
  double weight() const;
  // Cartesian coordinates: 0 beyond the unweighted count; divided by the weight for a weighted
  // point.
  double x() const { return cartesian_coordinate(0); }
  double y() const { return cartesian_coordinate(1); }
  double z() const { return cartesian_coordinate(2); }
  Point3 &cartesian(Point3 &out) const { return out = Point3(x(), y(), z()); }

  // Every stored coordinate, the weight included, times s.
  HomogeneousPoint &scale_in_place(double s);
  // Forms matched first; weights add like coordinates.
  HomogeneousPoint &add_in_place(const HomogeneousPoint &b);
  HomogeneousPoint &subtract_in_place(const HomogeneousPoint &b);
  // Square root of the sum of squares of the stored coordinates (the weight included).
  double norm() const;

  int *share_count = nullptr;
  double *coordinates = nullptr;
  unsigned char flags = 0;

 private:
  double cartesian_coordinate(int i) const;
  void make_private();
  void take_new_storage(int count, unsigned char new_flags);
};

// Widens h to n unweighted coordinates (zeros appended), plus a weight when weighted is set
// (h's stored weight, else 0 for a vector and 1 for a point). The total is kept within HP_MAX_COORDINATES.
void homogeneous_point_extend(HomogeneousPoint &h, int weighted, int n);
// Brings a and b to one form: the larger unweighted count, weighted when either is.
void homogeneous_points_match_forms(HomogeneousPoint &a, HomogeneousPoint &b);

// A vector keeps its weight and gets matrix and scale; a point's Cartesian position is
// transformed and rebuilt with its weight. A copy (sharing) for null t.
HomogeneousPoint &homogeneous_point_transform(HomogeneousPoint &out, const HomogeneousPoint &h,
                                              const Transform *t);
HomogeneousPoint &homogeneous_point_scaled(HomogeneousPoint &out, const HomogeneousPoint &h, double s);
HomogeneousPoint &homogeneous_point_scaled(HomogeneousPoint &out, double s, const HomogeneousPoint &h);
HomogeneousPoint &homogeneous_point_sum(HomogeneousPoint &out, const HomogeneousPoint &a,
                                        const HomogeneousPoint &b);
HomogeneousPoint &homogeneous_point_difference(HomogeneousPoint &out, const HomogeneousPoint &a,
                                               const HomogeneousPoint &b);
// In the matched form, weights included.
double homogeneous_point_distance(const HomogeneousPoint &a, const HomogeneousPoint &b);
// 1 when homogeneous_point_distance < g_resolution.
int homogeneous_points_equal(const HomogeneousPoint &a, const HomogeneousPoint &b);
// 1 when the Cartesian positions are closer than g_resolution.
int homogeneous_points_coincide(const HomogeneousPoint &a, const HomogeneousPoint &b);
double homogeneous_point_dot(const HomogeneousPoint &a, const HomogeneousPoint &b);
// A three-coordinate value: the cross product of the first three stored coordinates.
HomogeneousPoint &homogeneous_point_cross(HomogeneousPoint &out, const HomogeneousPoint &a,
                                          const HomogeneousPoint &b);
void homogeneous_point_swap(HomogeneousPoint &a, HomogeneousPoint &b);
// Distance from z to the segment x y in the matched form; the segment parameter of the nearest
// point through t when not null.
double homogeneous_point_segment_distance(const HomogeneousPoint &x, const HomogeneousPoint &y,
                                          const HomogeneousPoint &z, double *t);
// Stored coordinates, v or p, the share count; then a flush.
std::ostream &homogeneous_point_print(std::ostream &stream, const HomogeneousPoint &h);

// Elements are HomogeneousPoint handles: made empty, released, copied by sharing.
extern ElementType g_homogeneous_point_type;
