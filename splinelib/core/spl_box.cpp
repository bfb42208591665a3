// SplBox records, their pool, and the box algebra on them.

#include <cmath>

#include "splinelib/spline_library.h"

namespace {

// Lists are indexed directly by dimension, so boxes of dimension 1 to 4 are pooled and slot 0
// stays empty.
constexpr int BOX_POOL_DIMENSIONS = 5;
// Applies to each dimension separately; a box returned to a full list is destroyed.
constexpr int BOX_POOL_LIMIT = 520;
// Written over the link word when a box leaves the pool; callers recompute before reading.
constexpr double BOX_POOL_RESET = SPL_BOX_EMPTY_MIN;
// Surface measure of a 3-D box: the six faces, two of each pair.
constexpr double BOX_AREA_FACTOR = 2.0;

SplBox *g_spl_box_pool_heads[BOX_POOL_DIMENSIONS];
int g_spl_box_pool_counts[BOX_POOL_DIMENSIONS];

// The pooled box's link to the next lives in the first word of its min array.
SplBox *&pool_link(SplBox *box) { return *reinterpret_cast<SplBox **>(box->min); }

void clear_pools_if_needed();

}  // namespace

// Defined with the curve pool, whose tables share the clearing step.
void spl_curve_pool_clear_tables();

namespace {
// Get, put and flush call this before they touch a list head, so a pending clearing step cannot
// wipe out boxes pooled after it.
void clear_pools_if_needed() {
  if (g_spl_curve_pool_uncleared != 0) spl_curve_pool_clear_tables();
}
}  // namespace

// Forgets the lists without freeing their boxes, unlike spl_box_pool_flush.
void spl_box_pool_clear_tables() {
  for (int i = 0; i < BOX_POOL_DIMENSIONS; ++i) {
    g_spl_box_pool_heads[i] = nullptr;
    g_spl_box_pool_counts[i] = 0;
  }
}

SplBox *spl_box_create(int n) {
  auto *box = static_cast<SplBox *>(spl_alloc(sizeof(SplBox)));
  // Both pointers are nulled before the array allocations, so that Holder never passes an
  // uninitialised pointer to the freeing calls if one of them throws.
  box->min = nullptr;
  box->max = nullptr;
  // Released again when an allocation below unwinds.
  struct Holder {
    SplBox *box;
    int n;
    ~Holder() {
      if (box != nullptr) spl_box_destroy(&box, n);
    }
  } holder{box, n};
  box->min = spl_alloc_doubles(n);
  box->max = spl_alloc_doubles(n);
  // Both arrays exist now, so Holder lets go and the box belongs to the caller.
  holder.box = nullptr;
  spl_vec_fill(box->min, SPL_BOX_EMPTY_MIN, n);
  spl_vec_fill(box->max, SPL_BOX_EMPTY_MAX, n);
  return box;
}

// n must be the count the box was created with, since it is passed on with both arrays as their
// size. The caller's pointer ends up null, which makes a second call on it harmless.
void spl_box_destroy(SplBox **box, int n) {
  if (box == nullptr || *box == nullptr) return;
  spl_free_doubles(&(*box)->min, n);
  spl_free_doubles(&(*box)->max, n);
  void *block = *box;
  spl_free(&block, sizeof(SplBox));
  *box = nullptr;
}

// Takes the head of the dimension's list, or creates a box when that list is empty or the
// dimension is not pooled. A created box starts empty, but a reused one keeps its old bounds
// except for min[0], so the caller must set every bound.
SplBox *spl_box_pool_get(int dimension) {
  clear_pools_if_needed();
  if (dimension < 1 || dimension >= BOX_POOL_DIMENSIONS ||
      g_spl_box_pool_heads[dimension] == nullptr)
    return spl_box_create(dimension);
  SplBox *box = g_spl_box_pool_heads[dimension];
  g_spl_box_pool_heads[dimension] = pool_link(box);
  box->min[0] = BOX_POOL_RESET;
  --g_spl_box_pool_counts[dimension];
  return box;
}

// Takes the box over in either case, pooled or destroyed, and nulls the caller's pointer. The
// result is 0 on every path, so it does not tell which happened.
int spl_box_pool_put(SplBox **box, int dimension) {
  clear_pools_if_needed();
  if (g_spl_curve_pool_registered == 0) {
    spl_at_exit(spl_curve_pool_at_exit);
    g_spl_curve_pool_registered = 1;
  }
  if (box == nullptr || *box == nullptr) return 0;
  SplBox *b = *box;
  // A dimension-0 box has no array to carry the link: it is never pooled.
  if (dimension >= 1 && dimension < BOX_POOL_DIMENSIONS &&
      g_spl_box_pool_counts[dimension] < BOX_POOL_LIMIT && b->min != nullptr &&
      b->max != nullptr) {
    // The link overwrites min[0], so the bounds are lost from here on.
    pool_link(b) = g_spl_box_pool_heads[dimension];
    g_spl_box_pool_heads[dimension] = b;
    ++g_spl_box_pool_counts[dimension];
    *box = nullptr;
    return 0;
  }
  spl_box_destroy(box, dimension);
  return 0;
}

int spl_box_pool_flush() {
  // With the clearing step still pending, the heads are reset rather than followed, and nothing is
  // freed.
  if (g_spl_curve_pool_uncleared != 0) {
    clear_pools_if_needed();
    return 0;
  }
  for (int d = 0; d < BOX_POOL_DIMENSIONS; ++d) {
    SplBox *box = g_spl_box_pool_heads[d];
    // Bounded by the count kept beside the list.
    for (int i = 0; box != nullptr && i < BOX_POOL_LIMIT; ++i) {
      // Read before the destroy call, which frees the array that holds the link.
      SplBox *next = pool_link(box);
      spl_box_destroy(&box, d);
      box = next;
    }
    g_spl_box_pool_heads[d] = nullptr;
    g_spl_box_pool_counts[d] = 0;
  }
  return 0;
}

int spl_box_pool_flush_alt() { return spl_box_pool_flush(); }

// The box refers to the caller's arrays and makes no copy, so they must outlive its use.
void spl_box_init(SplBox *box, double *min, double *max, int n) {
  box->min = min;
  box->max = max;
  spl_vec_fill(min, SPL_BOX_EMPTY_MIN, n);
  spl_vec_fill(max, SPL_BOX_EMPTY_MAX, n);
}

// A null input counts as no box: the other one is copied, and two nulls leave out untouched.
void spl_box_union(const SplBox *a, const SplBox *b, SplBox *out, int n) {
  if (a == nullptr && b == nullptr) return;
  if (a == nullptr) {
    spl_box_copy(b, out, n);
    return;
  }
  if (b == nullptr) {
    spl_box_copy(a, out, n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    out->min[i] = std::fmin(a->min[i], b->min[i]);
    out->max[i] = std::fmax(a->max[i], b->max[i]);
  }
}

int spl_box_intersect(const SplBox *a, const SplBox *b, SplBox *out, int n) {
  if (a == nullptr || b == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    double lo = std::fmax(a->min[i], b->min[i]);
    double hi = std::fmin(a->max[i], b->max[i]);
    // Boxes that only touch still intersect, with lo == hi. On failure the earlier axes of out are
    // already written, so out is usable only after a result of 1.
    if (lo > hi) return 0;
    out->min[i] = lo;
    out->max[i] = hi;
  }
  return 1;
}

// A null box starts a new one at p, with min and max equal. Each bound is read before it is
// written, so out may be the box itself when points are gathered in a loop.
void spl_box_add_point(const SplBox *box, const double *p, SplBox *out, int n) {
  for (int i = 0; i < n; ++i) {
    if (box == nullptr) {
      out->min[i] = out->max[i] = p[i];
    } else {
      out->min[i] = std::fmin(box->min[i], p[i]);
      out->max[i] = std::fmax(box->max[i], p[i]);
    }
  }
}

void spl_box_copy(const SplBox *src, SplBox *dst, int n) {
  spl_vec_copy(src->min, dst->min, n);
  spl_vec_copy(src->max, dst->max, n);
}

// The bounds belong to the box, so a point on a face is inside.
int spl_box_contains_point(const double *p, const SplBox *box, int n) {
  for (int i = n - 1; i >= 0; --i)
    if (p[i] < box->min[i] || p[i] > box->max[i]) return 0;
  return 1;
}

double spl_box_coord_dist(double x, double min, double max) {
  if (x < min) return min - x;
  if (x > max) return x - max;
  return 0.0;
}

double spl_box_dist_sq(const SplBox *box, const double *p, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = spl_box_coord_dist(p[i], box->min[i], box->max[i]);
    if (d != 0.0) sum += d * d;
  }
  return sum;
}

// The limit is compared with a sum of squares, so it must be a squared distance: pass 9 to test
// for 3. The sum never shrinks, which allows the early exit.
int spl_box_near_point(const SplBox *box, const double *p, double limit, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = spl_box_coord_dist(p[i], box->min[i], box->max[i]);
    sum += d * d;
    if (sum > limit) return 0;
  }
  return 1;
}

void spl_box_farthest_corner(const SplBox *box, const double *p, double *out, int n) {
  // Each coordinate independently: the bound farther from p (min on a tie, the first corner).
  for (int i = 0; i < n; ++i) {
    double dmin = std::fabs(p[i] - box->min[i]);
    double dmax = std::fabs(p[i] - box->max[i]);
    out[i] = dmax > dmin ? box->max[i] : box->min[i];
  }
}

// Subtracts v from both corners, which expresses the box relative to v as origin.
void spl_box_translate_neg(const SplBox *box, const double *v, SplBox *out, int n) {
  spl_vec_sub(box->min, v, out->min, n);
  spl_vec_sub(box->max, v, out->max, n);
}

int spl_box_translate(SplBox *box, const double *v, int n) {
  if (box == nullptr || v == nullptr || box->min == nullptr || box->max == nullptr || n <= 0)
    return -1;
  spl_vec_add(box->min, v, box->min, n);
  spl_vec_add(box->max, v, box->max, n);
  return 0;
}

int spl_box_scale_about(SplBox *box, const double *p, double s, int n) {
  if (box == nullptr || p == nullptr || box->min == nullptr || box->max == nullptr || n <= 0)
    return -1;
  for (int i = 0; i < n; ++i) {
    double a = s * box->min[i] + (1.0 - s) * p[i];
    double b = s * box->max[i] + (1.0 - s) * p[i];
    // A negative s swaps the bounds, so they are sorted again: [1, 3] about 0 with s = -1 gives -1
    // and -3, stored as [-3, -1].
    box->min[i] = std::fmin(a, b);
    box->max[i] = std::fmax(a, b);
  }
  return 0;
}

// Accepts only a direction along one coordinate axis, of either sign; a zero or oblique d returns
// -1 with the box unchanged. The formula is a true reflection only when d has unit length.
int spl_box_mirror(SplBox *box, const double *p, const double *d, int n) {
  if (box == nullptr || p == nullptr || d == nullptr || box->min == nullptr ||
      box->max == nullptr || n <= 0)
    return -1;
  int axis = -1;
  for (int i = 0; i < n; ++i) {
    if (d[i] != 0.0) {
      if (axis >= 0) return -1;
      axis = i;
    }
  }
  if (axis < 0) return -1;
  // Only the mirrored coordinate moves: c + 2((p - c).d)d with d along one axis.
  double dd = d[axis] * d[axis];
  // For [1, 3], p = 0 and d = -1, a is -1 and b is -3; the order has flipped, hence the sorting
  // below.
  double a = box->min[axis] + 2.0 * (p[axis] - box->min[axis]) * dd;
  double b = box->max[axis] + 2.0 * (p[axis] - box->max[axis]) * dd;
  box->min[axis] = std::fmin(a, b);
  box->max[axis] = std::fmax(a, b);
  return 0;
}

// Returns 0 when the boxes are apart, 2 when a lies wholly in b, and 1 for any other contact. The
// test is not symmetric: swapping a and b can turn 2 into 1.
int spl_box_overlap(const SplBox *a, const SplBox *b, int n) {
  int within = 1;
  for (int i = 0; i < n; ++i) {
    if (a->max[i] < b->min[i] || b->max[i] < a->min[i]) return 0;
    if (a->min[i] < b->min[i] || a->max[i] > b->max[i]) within = 0;
  }
  return within != 0 ? 2 : 1;
}

// The tolerance applies to each axis alone, so boxes 1 apart on two axes pass with tol = 1
// although their distance is about 1.41.
int spl_box_overlap_tol(const SplBox *a, const SplBox *b, double tol, int n) {
  for (int i = 0; i < n; ++i)
    if (b->min[i] - a->max[i] > tol || a->min[i] - b->max[i] > tol) return 0;
  return 1;
}

int spl_box_within(const SplBox *a, const SplBox *b, int n) {
  for (int i = 0; i < n; ++i)
    if (b->min[i] > a->min[i] || a->max[i] > b->max[i]) return 0;
  return 1;
}

int spl_box_equal(const SplBox *a, const SplBox *b, double tol, int n) {
  return spl_vec_equal(a->min, b->min, tol, n) != 0 && spl_vec_equal(a->max, b->max, tol, n) != 0
             ? 1
             : 0;
}

double spl_box_axis_gap(double a_min, double a_max, double b_min, double b_max) {
  if (b_min > a_max) return b_min - a_max;
  if (a_min > b_max) return a_min - b_max;
  return 0.0;
}

double spl_box_gap_l1(const SplBox *a, const SplBox *b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += spl_box_axis_gap(a->min[i], a->max[i], b->min[i], b->max[i]);
  return sum;
}

// Squared shortest distance between the boxes: axis gaps of 3 and 4 give 25, where spl_box_gap_l1
// gives 7.
double spl_box_gap_sq(const SplBox *a, const SplBox *b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double g = spl_box_axis_gap(a->min[i], a->max[i], b->min[i], b->max[i]);
    sum += g * g;
  }
  return sum;
}

// The farthest pair of points lies at opposite ends: for [0, 1] and [3, 5] the candidates are 5
// and -2, giving 5.
double spl_box_axis_max_dist(double a_min, double a_max, double b_min, double b_max) {
  return std::fmax(b_max - a_min, a_max - b_min);
}

double spl_box_max_dist_sq(const SplBox *a, const SplBox *b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = spl_box_axis_max_dist(a->min[i], a->max[i], b->min[i], b->max[i]);
    sum += d * d;
  }
  return sum;
}

// Tests whether a 3-D box comes within w of the plane through p. The signed offset d of the min
// corner picks the side, then the edges that lead towards the plane are added until it is reached
// or no axis is left. nrm must have unit length for w to be a distance.
int spl_box_near_plane(const double *p, const double *nrm, const SplBox *box, double w) {
  double offset[3];
  spl_vec_sub(box->min, p, offset, 3);
  double d = spl_vec_dot(offset, nrm, 3);
  if (std::fabs(d) <= w) return 1;
  if (d > w) {
    double run = d - w;
    for (int i = 0; i < 3; ++i) {
      // Only a negative component brings the corner nearer. With normal (0, 0, -1), p at the
      // origin, z from -5 to 1 and w = 1, d is 5, run starts at 4 and falls to -2, so the box is
      // near.
      if (nrm[i] < 0.0) run += (box->max[i] - box->min[i]) * nrm[i];
      if (run <= 0.0) return 1;
    }
    return 0;
  }
  double run = d + w;
  for (int i = 0; i < 3; ++i) {
    if (nrm[i] > 0.0) run += (box->max[i] - box->min[i]) * nrm[i];
    if (run >= 0.0) return 1;
  }
  return 0;
}

void spl_box_center(const SplBox *box, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = (box->min[i] + box->max[i]) * 0.5;
}

double spl_box_volume3(const SplBox *box) {
  return (box->max[0] - box->min[0]) * (box->max[1] - box->min[1]) * (box->max[2] - box->min[2]);
}

// For n == 2 this is the plain area; any other n reads three axes. Edges 1, 2 and 3 give 2 * ((1 +
// 2) * 3 + 2) = 22.
double spl_box_surface_measure(const SplBox *box, int n) {
  double e0 = box->max[0] - box->min[0];
  double e1 = box->max[1] - box->min[1];
  if (n == 2) return e0 * e1;
  double e2 = box->max[2] - box->min[2];
  return BOX_AREA_FACTOR * ((e0 + e1) * e2 + e0 * e1);
}

void spl_box_make_cube(SplBox *box, int n) {
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::fmax(largest, box->max[i] - box->min[i]);
  for (int i = 0; i < n; ++i) {
    // Half the shortfall goes to each side, which keeps the centre in place: next to an edge of 4,
    // [0, 2] grows by 1 to [-1, 3].
    double grow = 0.5 * (largest - (box->max[i] - box->min[i]));
    box->min[i] -= grow;
    box->max[i] += grow;
  }
}
