/*
 * Implements a reference-counted handle to a short array of homogeneous coordinates, with the
 * arithmetic and distance functions built on it. A flags byte in each handle holds the number of
 * stored values and marks weighted points and vectors; a weight is stored last, and a weighted
 * point keeps its coordinates already multiplied by it. Copying shares the array, so code that
 * changes values must first make the handle private or give it new storage. Two-operand arithmetic
 * brings local copies to a common form, then works value by value on the stored numbers, weight
 * included.
 */
#include "runtime/containers/homogeneous_point.h"

#include <cmath>
#include <new>
#include <utility>

#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

void homogeneous_point_init(void *slot) { new (slot) HomogeneousPoint(); }
// Releasing, not running a destructor, leaves a valid empty handle in the slot, as the array's
// destroy callback requires.
void homogeneous_point_destroy(void *element) { static_cast<HomogeneousPoint *>(element)->release(); }
// The target must already be a made handle, because assign releases what it holds. Array elements
// copied this way share their coordinates.
void homogeneous_point_copy(void *target, const void *source) {
  static_cast<HomogeneousPoint *>(target)->assign(*static_cast<const HomogeneousPoint *>(source));
}

constexpr ElementOps HOMOGENEOUS_POINT_OPS = {homogeneous_point_init, homogeneous_point_destroy,
                                              homogeneous_point_copy};

// The values are uninitialised and the caller must fill them. A count of 0 still allocates one
// double.
double *new_coordinates(int count) { return new double[count > 0 ? count : 1]; }

}  // namespace

// Constant-initialised: usable by other modules' load-time objects in any module order.
constinit ElementType g_homogeneous_point_type = {static_cast<int>(sizeof(HomogeneousPoint)), -1,
                                                  &HOMOGENEOUS_POINT_OPS, ARRAY_CHUNK_ELEMENTS};

// The values array must hold at least as many doubles as the count in the flags.
HomogeneousPoint::HomogeneousPoint(unsigned char flags_, const double *values) {
  const int count = flags_ & HP_COUNT_MASK;
  share_count = refcount_cell_new();
  coordinates = new_coordinates(count);
  copy_doubles(coordinates, values, count);
  flags = flags_;
}

// The count in the flags decides the size, not the list. With count 3, {1, 2} is stored as 1 2 0
// and {1, 2, 3, 4} as 1 2 3.
HomogeneousPoint::HomogeneousPoint(unsigned char flags_, std::initializer_list<double> values) {
  const int count = flags_ & HP_COUNT_MASK;
  share_count = refcount_cell_new();
  coordinates = new_coordinates(count);
  int i = 0;
  for (double value : values) {
    if (i == count) break;
    coordinates[i++] = value;
  }
  for (; i < count; ++i) coordinates[i] = 0.0;
  flags = flags_;
}

HomogeneousPoint::HomogeneousPoint(const Point3 &p, double w) {
  share_count = refcount_cell_new();
  // The weight is multiplied in: (1, 2, 3) with weight 2 is stored as 2 4 6 2. A weight of 0 or
  // less selects the plain three-coordinate form, which homogeneous_point_transform uses by
  // passing 0.
  if (w > 0.0) {
    coordinates = new_coordinates(4);
    coordinates[0] = w * p.x;
    coordinates[1] = w * p.y;
    coordinates[2] = w * p.z;
    coordinates[3] = w;
    flags = 4 | HP_WEIGHTED;
  } else {
    coordinates = new_coordinates(3);
    coordinates[0] = p.x;
    coordinates[1] = p.y;
    coordinates[2] = p.z;
    flags = 3;
  }
}

HomogeneousPoint::HomogeneousPoint(const Vector3 &v, double w) : HomogeneousPoint(Point3(v.x, v.y, v.z), w) {}

HomogeneousPoint::HomogeneousPoint(const HomogeneousPoint &h)
    : share_count(h.share_count), coordinates(h.coordinates), flags(h.flags) {
  if (share_count != nullptr) ++*share_count;
}

// The last handle frees both the count and the coordinates; earlier ones just lower the count. The
// handle ends empty either way, so a second release does nothing.
void HomogeneousPoint::release() {
  if (share_count != nullptr && --*share_count == 0) {
    delete share_count;
    delete[] coordinates;
  }
  share_count = nullptr;
  coordinates = nullptr;
  flags = 0;
}

HomogeneousPoint &HomogeneousPoint::assign(const HomogeneousPoint &src) {
  // Needed for self-assignment: release would empty src before its fields were read. It also skips
  // handles that already share, and two empty ones.
  if (share_count == src.share_count) return *this;
  release();
  share_count = src.share_count;
  coordinates = src.coordinates;
  flags = src.flags;
  if (share_count != nullptr) ++*share_count;
  return *this;
}

// Replaces the storage by a new private array of count doubles (the old values are lost).
void HomogeneousPoint::take_new_storage(int count, unsigned char new_flags) {
  // Callers must have saved any values they still need, and must fill the new coordinates
  // afterwards.
  release();
  share_count = refcount_cell_new();
  coordinates = new_coordinates(count);
  flags = new_flags;
}

HomogeneousPoint &HomogeneousPoint::unshare(HomogeneousPoint &out) const {
  if (share_count == nullptr) {
    out.release();
    return out;
  }
  const int count = stored_count();
  double *copy = new_coordinates(count);
  copy_doubles(copy, coordinates, count);
  const unsigned char copy_flags = flags;
  out.release();  // out may be this handle: the values were taken first
  out.share_count = refcount_cell_new();
  out.coordinates = copy;
  out.flags = copy_flags;
  return out;
}

// Call before writing to coordinates, or every sharing handle would see the change. A sole owner
// keeps its storage, so repeated edits don't allocate again.
void HomogeneousPoint::make_private() {
  if (share_count != nullptr && *share_count > 1) unshare(*this);
}

// Point 1 2 3 becomes 1 2 3 1 and vector 1 2 3 becomes 1 2 3 0. The result goes into new storage,
// so handles that shared the old values stay unweighted. A point already at the maximum count is
// left without a weight.
HomogeneousPoint &HomogeneousPoint::add_weight() {
  if (is_weighted()) return *this;
  const int count = stored_count();
  if (count >= HP_MAX_COORDINATES) return *this;  // no room for a weight
  double values[HP_MAX_COORDINATES];
  copy_doubles(values, coordinates, count);
  values[count] = is_vector() ? 0.0 : 1.0;
  const unsigned char new_flags =
      static_cast<unsigned char>((flags & HP_VECTOR) | HP_WEIGHTED | (count + 1));
  take_new_storage(count + 1, new_flags);
  copy_doubles(coordinates, values, count + 1);
  return *this;
}

double HomogeneousPoint::weight() const {
  if (is_weighted()) return coordinates[stored_count() - 1];
  return is_vector() ? 0.0 : 1.0;
}

// Divides the weight back out for points: 2 4 6 2 gives 4 / 2 = 2 for i = 1. Vectors are returned
// undivided, since their weight may be 0. Indexes past the unweighted coordinates give 0.
double HomogeneousPoint::cartesian_coordinate(int i) const {
  if (i >= unweighted_count()) return 0.0;
  if (is_weighted() && !is_vector()) return coordinates[i] / coordinates[stored_count() - 1];
  return coordinates[i];
}

// The weight is scaled too, so a weighted point keeps its Cartesian position: 2 4 6 2 times 0.5 is
// 1 2 3 1, still (1, 2, 3). An unweighted point moves.
HomogeneousPoint &HomogeneousPoint::scale_in_place(double s) {
  if (share_count == nullptr) return *this;
  make_private();
  const int count = stored_count();
  for (int i = 0; i < count; ++i) coordinates[i] *= s;
  return *this;
}

HomogeneousPoint &HomogeneousPoint::add_in_place(const HomogeneousPoint &b) {
  // The copy lets the forms be matched without changing b, and keeps the old values readable when
  // b is this same point. Weights add as well: 1 2 3 plus 2 4 6 2 becomes 1 2 3 1 plus 2 4 6 2,
  // giving 3 6 9 3.
  HomogeneousPoint other(b);
  homogeneous_points_match_forms(*this, other);
  if (share_count == nullptr) return *this;
  make_private();
  const int count = stored_count();
  for (int i = 0; i < count; ++i) coordinates[i] += other.stored(i);
  return *this;
}

HomogeneousPoint &HomogeneousPoint::subtract_in_place(const HomogeneousPoint &b) {
  // Copied for the same reasons as in add_in_place. Weights are subtracted too, so 2 4 6 2 minus 1
  // 2 3 1 leaves 1 2 3 1.
  HomogeneousPoint other(b);
  homogeneous_points_match_forms(*this, other);
  if (share_count == nullptr) return *this;
  make_private();
  const int count = stored_count();
  for (int i = 0; i < count; ++i) coordinates[i] -= other.stored(i);
  return *this;
}

// Includes the weight: 2 2 2 2 has norm 4 whether or not its last value is one.
double HomogeneousPoint::norm() const {
  double sum = 0.0;
  const int count = stored_count();
  for (int i = 0; i < count; ++i) sum += coordinates[i] * coordinates[i];
  return std::sqrt(sum);
}

// Rebuilds h with n unweighted coordinates, padded with zeros or cut, and the weight placed after
// them: point 1 2 extended to weighted with n = 3 becomes 1 2 0 1. The limit on n keeps a slot for
// the weight. Everything is read into values before h is released.
void homogeneous_point_extend(HomogeneousPoint &h, int weighted, int n) {
  const int weight_slot = weighted ? 1 : 0;
  if (n > HP_MAX_COORDINATES - weight_slot) n = HP_MAX_COORDINATES - weight_slot;
  if (n < 0) n = 0;
  double values[HP_MAX_COORDINATES];
  const int have = h.unweighted_count();
  for (int i = 0; i < n; ++i) values[i] = i < have ? h.coordinates[i] : 0.0;
  // A vector's implicit weight is 0: a direction added to a weighted point must not move its weight.
  if (weighted) values[n] = h.is_weighted() || h.is_vector() ? h.weight() : 1.0;
  const unsigned char flags =
      static_cast<unsigned char>((h.flags & HP_VECTOR) | (n + weight_slot) | (weighted ? HP_WEIGHTED : 0));
  h.release();
  h = HomogeneousPoint(flags, values);
}

void homogeneous_points_match_forms(HomogeneousPoint &a, HomogeneousPoint &b) {
  // Both tests are needed, since equal counts can hide different forms: 1 2 3 unweighted and 4 5 1
  // weighted both store three values. They become 1 2 3 1 and 4 5 0 1.
  if (a.stored_count() == b.stored_count() && a.is_weighted() == b.is_weighted()) return;
  const int ua = a.unweighted_count();
  const int ub = b.unweighted_count();
  const int n = max_int(ua, ub);
  const bool weighted = a.is_weighted() || b.is_weighted();
  if ((weighted && !a.is_weighted()) || ua < n) homogeneous_point_extend(a, weighted, n);
  if ((weighted && !b.is_weighted()) || ub < n) homogeneous_point_extend(b, weighted, n);
}

HomogeneousPoint &homogeneous_point_transform(HomogeneousPoint &out, const HomogeneousPoint &h,
                                              const Transform *t) {
  if (t == nullptr) return out = h;
  if (h.is_vector()) {
    // The unweighted coordinates are the direction; a stored weight travels unchanged.
    const int have = h.unweighted_count();
    Vector3 v(have > 0 ? h.coordinates[0] : 0.0, have > 1 ? h.coordinates[1] : 0.0,
              have > 2 ? h.coordinates[2] : 0.0);
    vec3_transform_in_place(v, t);
    if (h.is_weighted()) {
      const double values[4] = {v.x, v.y, v.z, h.weight()};
      out = HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, values);
    } else {
      const double values[3] = {v.x, v.y, v.z};
      out = HomogeneousPoint(3 | HP_VECTOR, values);
    }
    return out;
  }
  // Points are transformed in Cartesian space and the constructor multiplies the weight back in.
  // Moving 2 4 6 2 by (1, 0, 0) takes (1, 2, 3) to (2, 2, 3), stored as 4 4 6 2.
  Point3 p;
  h.cartesian(p);
  point3_transform_in_place(p, t);
  out = HomogeneousPoint(p, h.is_weighted() ? h.weight() : 0.0);
  return out;
}

HomogeneousPoint &homogeneous_point_scaled(HomogeneousPoint &out, const HomogeneousPoint &h, double s) {
  // The copy shares h's storage until scale_in_place separates it, so h keeps its values and out
  // may be h.
  HomogeneousPoint result(h);
  result.scale_in_place(s);
  return out = result;
}

HomogeneousPoint &homogeneous_point_scaled(HomogeneousPoint &out, double s, const HomogeneousPoint &h) {
  return homogeneous_point_scaled(out, h, s);
}

HomogeneousPoint &homogeneous_point_sum(HomogeneousPoint &out, const HomogeneousPoint &a,
                                        const HomogeneousPoint &b) {
  // Working in a local handle lets out be a or b.
  HomogeneousPoint result(a);
  result.add_in_place(b);
  return out = result;
}

HomogeneousPoint &homogeneous_point_difference(HomogeneousPoint &out, const HomogeneousPoint &a,
                                               const HomogeneousPoint &b) {
  HomogeneousPoint result(a);
  result.subtract_in_place(b);
  return out = result;
}

// Measures between stored values, not Cartesian positions: 1 2 3 1 and 2 4 6 2 are sqrt(15) apart,
// although both stand for (1, 2, 3).
double homogeneous_point_distance(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  HomogeneousPoint p(a);
  HomogeneousPoint q(b);
  homogeneous_points_match_forms(p, q);
  double sum = 0.0;
  const int count = p.stored_count();
  for (int i = 0; i < count; ++i) sum += square(p.stored(i) - q.stored(i));
  return std::sqrt(sum);
}

int homogeneous_points_equal(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  return homogeneous_point_distance(a, b) < g_resolution ? 1 : 0;
}

// Compares Cartesian positions, so 1 2 3 1 and 2 4 6 2 coincide here while
// homogeneous_points_equal tells them apart.
int homogeneous_points_coincide(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  Point3 p, q;
  Vector3 d;
  point3_diff(d, a.cartesian(p), b.cartesian(q));
  return vec3_length(d) < g_resolution ? 1 : 0;
}

// The product of the weights is part of the sum once either operand is weighted: 1 2 3 1 with 2 4
// 6 2 gives 2 + 8 + 18 + 2 = 30.
double homogeneous_point_dot(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  HomogeneousPoint p(a);
  HomogeneousPoint q(b);
  homogeneous_points_match_forms(p, q);
  double sum = 0.0;
  const int count = p.stored_count();
  for (int i = 0; i < count; ++i) sum += p.stored(i) * q.stored(i);
  return sum;
}

// Uses the first three stored values without dividing by a weight; the result is an unweighted
// three-coordinate point.
HomogeneousPoint &homogeneous_point_cross(HomogeneousPoint &out, const HomogeneousPoint &a,
                                          const HomogeneousPoint &b) {
  Vector3 c;
  vec3_cross(c, Vector3(a.stored(0), a.stored(1), a.stored(2)), Vector3(b.stored(0), b.stored(1), b.stored(2)));
  const double values[3] = {c.x, c.y, c.z};
  return out = HomogeneousPoint(3, values);
}

// No count changes, because each storage keeps the same number of holders.
void homogeneous_point_swap(HomogeneousPoint &a, HomogeneousPoint &b) {
  std::swap(a.share_count, b.share_count);
  std::swap(a.coordinates, b.coordinates);
  std::swap(a.flags, b.flags);
}

// Projects z on the line from x to y and clamps to the ends, all in stored coordinates. For x = 0
// 0 0, y = 4 0 0, z = 1 3 0: d = 4, length = 4, u = 1, so the parameter is 0.25, the foot 1 0 0
// and the distance 3.
double homogeneous_point_segment_distance(const HomogeneousPoint &x, const HomogeneousPoint &y,
                                          const HomogeneousPoint &z, double *t) {
  HomogeneousPoint along, to_z;
  homogeneous_point_difference(along, y, x);
  homogeneous_point_difference(to_z, z, x);
  const double d = homogeneous_point_dot(along, to_z);
  double parameter = 0.0;
  double result = 0.0;
  // A projection at or behind x makes x the nearest point, with parameter 0.
  if (approx_le(d, 0.0, g_resolution)) {
    result = homogeneous_point_distance(x, z);
  } else {
    const double length = homogeneous_point_distance(x, y);
    // Guards the divisions by length when x and y nearly meet.
    if (approx_equal(length, 0.0, g_resolution)) {
      result = homogeneous_point_distance(x, z);
    } else {
      const double u = d / length;
      // Here u is the projected length along the segment; reaching the full length makes y
      // nearest.
      if (length < u || approx_equal(u, length, g_resolution)) {
        parameter = 1.0;
        result = homogeneous_point_distance(y, z);
      } else {
        parameter = u / length;
        HomogeneousPoint from_x, from_y, foot;
        homogeneous_point_scaled(from_x, x, 1.0 - parameter);
        homogeneous_point_scaled(from_y, y, parameter);
        homogeneous_point_sum(foot, from_x, from_y);
        result = homogeneous_point_distance(foot, z);
      }
    }
  }
  if (t != nullptr) *t = parameter;
  return result;
}

// Takes h by reference, so printing doesn't raise the share count it shows.
std::ostream &homogeneous_point_print(std::ostream &stream, const HomogeneousPoint &h) {
  if (h.is_empty()) {
    stream << "(empty)";
    return stream;
  }
  const int count = h.stored_count();
  for (int i = 0; i < count; ++i) stream << h.coordinates[i] << " ";
  stream << (h.is_vector() ? 'v' : 'p') << " shared " << h.share_count_value() << ")";
  stream.flush();
  return stream;
}
