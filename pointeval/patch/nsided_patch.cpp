// The n-sided patch: construction, copies, the side slots and tables, the cache, and the one-time
// preparation of the corner data.

#include "pointeval/patch/nsided_patch.h"

#include <cmath>
#include <new>

#include "pointeval/patch/patch_side_kinds.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

using namespace vector_values;

// Manages what an n-sided patch owns: its side objects, the tables sized by the side count, and
// the evaluation cache. A patch first gets its side count, which allocates empty slots, and the
// slots are then filled one by one. Changes to the sides go through a cache reset, which drops the
// prepared corner data. The next request for corners prepares them again from neighbouring sides
// and needs every slot filled. Copying, transforming and splitting carry the sides along with the
// optional spline.
const char *const NSIDED_PATCH_CLASS_NAME = "DefNSidedPatch";

namespace {

constexpr double HALF_TURN = 3.14159265358979323846;

// Counts unordered pairs with the diagonal included: n = 4 gives 10.
int pair_count(int n) { return n * (n + 1) / 2; }

template <class T>
T *allocate_table(int count) {
  // The empty parentheses zero the numbers and null the side slots. A failed allocation gives null
  // instead of throwing, which lets set_side_count undo the whole set.
  return new (std::nothrow) T[count]();
}

}  // namespace

NSidedPatch::NSidedPatch() : cache(new PatchEvalCache) { init_fields(); }

NSidedPatch::NSidedPatch(int n) : cache(new PatchEvalCache) {
  init_fields();
  set_side_count(n);
}

NSidedPatch::NSidedPatch(const NSidedPatch &other) : SplineSurfaceImpl(), cache(new PatchEvalCache) {
  init_fields();
  // Slots must exist before copy_sides fills them; this also sets the angle values, which
  // copy_sides does not copy.
  set_side_count(other.n_sides);
  spline = other.spline != nullptr ? SplineSurfaceData::copy(other.spline) : nullptr;
  fit_tolerance = other.fit_tolerance;
  copy_sides(other);
}

NSidedPatch::~NSidedPatch() { clear(); }

NSidedPatch &NSidedPatch::assign(const NSidedPatch &source) {
  // Without this test, resize would delete the very sides that are to be copied.
  if (this == &source) return *this;
  resize(source.n_sides);
  SplineSurfaceData::destroy(&spline);
  spline = source.spline != nullptr ? SplineSurfaceData::copy(source.spline) : nullptr;
  fit_tolerance = source.fit_tolerance;
  copy_sides(source);
  return *this;
}

// --- sides and tables -------------------------------------------------------------------------

void NSidedPatch::init_fields() {
  n_sides = 0;
  // Must be null before reset_cache below, which otherwise walks the slots. This method only
  // overwrites pointers, so owned memory has to be released beforehand.
  sides = nullptr;
  band = NSIDED_PATCH_DEFAULT_BAND;
  fit_option = 0;
  alpha = 0.0;
  cos_alpha = 1.0;
  sin_alpha = 0.0;
  reset_cache();
  weights = weight_partials = weight_partial_sums = normalised_partials = nullptr;
  weight_second_partials = weight_second_sums = nullptr;
  point_second_partials = nullptr;
  work_factor = work_factor_d1 = work_factor_d2 = work_prefix = work_suffix = nullptr;
}

// Releases the slot array but not the side objects in it, and leaves the pointers stale, so
// init_fields has to follow. Null tables are fine for delete[], which allows a partly allocated
// set.
void NSidedPatch::free_tables() {
  for (double *table : {weights, weight_partials, weight_partial_sums, normalised_partials,
                        weight_second_partials, weight_second_sums, work_factor, work_factor_d1,
                        work_factor_d2, work_prefix, work_suffix})
    delete[] table;
  delete[] point_second_partials;
  delete[] sides;
}

// For n = 4 there are 10 pairs, so weight_second_partials gets 40 entries and weight_partials 16.
// The old sides are gone even when the call returns 0.
int NSidedPatch::set_side_count(int n) {
  clear();
  if (n < 3) return 0;
  const int pairs = pair_count(n);
  weights = allocate_table<double>(n);
  weight_partials = allocate_table<double>(n * n);
  weight_partial_sums = allocate_table<double>(n);
  normalised_partials = allocate_table<double>(n * n);
  weight_second_partials = allocate_table<double>(n * pairs);
  weight_second_sums = allocate_table<double>(pairs);
  point_second_partials = allocate_table<Vector3>(pairs);
  work_factor = allocate_table<double>(n);
  work_factor_d1 = allocate_table<double>(n);
  work_factor_d2 = allocate_table<double>(n);
  work_prefix = allocate_table<double>(n + 1);
  work_suffix = allocate_table<double>(n + 1);
  sides = allocate_table<PatchSide *>(n);
  for (const void *table :
       {static_cast<const void *>(weights), static_cast<const void *>(weight_partials),
        static_cast<const void *>(weight_partial_sums),
        static_cast<const void *>(normalised_partials),
        static_cast<const void *>(weight_second_partials),
        static_cast<const void *>(weight_second_sums),
        static_cast<const void *>(point_second_partials), static_cast<const void *>(work_factor),
        static_cast<const void *>(work_factor_d1), static_cast<const void *>(work_factor_d2),
        static_cast<const void *>(work_prefix), static_cast<const void *>(work_suffix),
        static_cast<const void *>(sides)})
    if (table == nullptr) {
      // No side objects can be lost here, since the new slots are still null.
      free_tables();
      init_fields();
      return 0;
    }
  // Set only once every table exists, so loops bounded by n_sides never meet a missing one.
  n_sides = n;
  alpha = HALF_TURN / n;
  cos_alpha = std::cos(alpha);
  sin_alpha = std::sin(alpha);
  return 1;
}

void NSidedPatch::clear() {
  // The sides go first: free_tables drops the array that holds them and init_fields zeroes the
  // count. The spline is not touched.
  if (sides != nullptr)
    for (int i = 0; i < n_sides; ++i) delete sides[i];
  free_tables();
  init_fields();
}

// Keeps no sides, even when n equals the present count.
int NSidedPatch::resize(int n) { return set_side_count(n); }

void NSidedPatch::copy_sides(const NSidedPatch &source) {
  // The smaller count guards against a target left with no slots after a failed allocation.
  const int count = n_sides < source.n_sides ? n_sides : source.n_sides;
  for (int i = 0; i < count; ++i) {
    if (source.sides[i] != nullptr) {
      source.sides[i]->clone_into(&sides[i]);
    } else {
      delete sides[i];
      sides[i] = nullptr;
    }
  }
  band = source.band;
  fit_option = source.fit_option;
  // The slots now hold other sides, so corner data and samples made from the old ones must not be
  // used again.
  reset_cache();
}

namespace {

// Stores a new side in an empty slot of the patch; a side that cannot go there is deleted.
PatchSide *store_side(PatchSide **sides, int n, int index, PatchSide *side) {
  if (side == nullptr) return nullptr;
  // The patch takes ownership only on success; otherwise the side is deleted here, so callers have
  // nothing to free. With no slots, n is 0 and the index tests stop before the array is read.
  if (index < 0 || index >= n || sides[index] != nullptr) {
    delete side;
    return nullptr;
  }
  return sides[index] = side;
}

}  // namespace

PatchSide *NSidedPatch::set_side_kind0(int index, const ParamCurveDef *c, int has_axis,
                                       const CurveDef *s, double factor) {
  reset_cache();
  return store_side(sides, n_sides, index, make_patch_side_kind0(c, has_axis, s, factor));
}

PatchSide *NSidedPatch::set_side_kind1(int index, const CurveDef *c, const Vector3 *normal,
                                       double low, double high, double factor) {
  reset_cache();
  return store_side(sides, n_sides, index, make_patch_side_kind1(c, normal, low, high, factor));
}

PatchSide *NSidedPatch::set_side_kind2(int index, const CurveDef *arc, double low, double high,
                                       int negate, int has_apex, const Point3 *apex,
                                       double factor) {
  reset_cache();
  return store_side(sides, n_sides, index,
                    make_patch_side_kind2(arc, low, high, negate, has_apex, apex, factor));
}

// --- cache and corners ----------------------------------------------------------------------

void NSidedPatch::reset_cache() {
  // Clearing the flags is enough for the corner data and the centre, whose old values stay in
  // place unread until they are set again.
  cache->prepared = 0;
  cache->centre_known = 0;
  cache->start_params.clear();
  cache->start_points.clear();
  if (sides != nullptr)
    for (int i = 0; i < n_sides; ++i)
      if (sides[i] != nullptr) sides[i]->reset();
}

int NSidedPatch::sides_complete() const {
  if (n_sides < 3 || sides == nullptr) return 0;
  for (int i = 0; i < n_sides; ++i)
    if (sides[i] == nullptr) return 0;
  return 1;
}

// Works in two passes: each side is set up from its two neighbours, then twists are matched at the
// shared corners. The method is const but writes to the cache and the sides.
void NSidedPatch::side_params() const {
  if (cache->prepared != 0) return;
  if (sides_complete() == 0) raise_error(MSG_PATCH_EVALUATION_FAILED);
  const int n = n_sides;
  for (int i = 0; i < n; ++i) {
    // Adding n keeps the remainder from going negative: with n = 5, side 0 has previous side 4 and
    // next side 1.
    PatchSide *previous = sides[(i + n - 1) % n];
    PatchSide *next = sides[(i + 1) % n];
    // The axis of a neighbour: the normal of its ribbon plane through both its end normals.
    const auto axis_of = [](PatchSide *side, double from, double to, UnitVector3 *axis) {
      Vector3 n_from, n_to;
      side->set_param(from);
      side->evaluate_point(1);
      side->normal(&n_from);
      side->set_param(to);
      side->evaluate_point(1);
      side->normal(&n_to);
      // The order of the normals fixes the axis direction: (1, 0, 0) then (0, 1, 0) gives (0, 0,
      // 1), and swapping them reverses it.
      vec3_normalise(*axis, cross(n_from, n_to));
      return axis;
    };
    UnitVector3 previous_axis, next_axis;
    const UnitVector3 *previous_axis_given =
        previous->has_axis() != 0 ? axis_of(previous, 0.0, 1.0, &previous_axis) : nullptr;
    // Parameters run 1 to 0 here and 0 to 1 for the previous side, so both axes are taken from the
    // far end towards the corner shared with side i.
    const UnitVector3 *next_axis_given =
        next->has_axis() != 0 ? axis_of(next, 1.0, 0.0, &next_axis) : nullptr;
    Vector3 previous_tangent, next_tangent;
    // The previous side meets side i at its parameter 1, the next one at its parameter 0. Each
    // must be evaluated there before its derivative is read.
    previous->set_param(1.0);
    previous->evaluate_point(1);
    previous->first_derivative(&previous_tangent);
    next->set_param(0.0);
    next->evaluate_point(1);
    next->first_derivative(&next_tangent);
    sides[i]->setup_corners(i, alpha, cos_alpha, &previous_tangent, previous_axis_given,
                            &next_tangent, next_axis_given);
  }
  // Neighbours that disagree on the twist at their shared corner both take the mean; the working
  // twists move with them, keeping their axis corrections.
  for (int i = 0; i < n; ++i) {
    // Starts only after all sides are set up, because it compares the end twist of one side with
    // the start twist of the next.
    PatchSide *ending = sides[i];
    PatchSide *starting = sides[(i + 1) % n];
    const Vector3 gap = difference(ending->end_twist, starting->start_twist);
    if (vec3_length(gap) <= g_resolution) continue;
    const Vector3 mean = scaled(0.5, sum(ending->end_twist, starting->start_twist));
    // Uses the old end_twist, so it must run before that is overwritten below. In one coordinate,
    // twists 2 and 4 have mean 3, and a working end twist of 2.5 becomes 3.5, still 0.5 above its
    // twist.
    ending->work_end_twist = sum(ending->work_end_twist, difference(mean, ending->end_twist));
    starting->work_start_twist =
        sum(starting->work_start_twist, difference(mean, starting->start_twist));
    ending->end_twist = mean;
    starting->start_twist = mean;
    ending->cubic_valid = 0;
    starting->cubic_valid = 0;
  }
  // Set last, so an error raised earlier leaves the corners marked as unprepared.
  cache->prepared = 1;
}

Param2 NSidedPatch::side_end_point(int i) const {
  side_params();
  // Side i ends where the next side starts; the remainder takes the last side back to corner 0.
  return sides[(i + 1) % n_sides]->corner;
}

int NSidedPatch::sides_simple() const {
  for (int i = 0; i < n_sides; ++i)
    if (sides[i] == nullptr || sides[i]->is_simple() == 0) return 0;
  return 1;
}

// --- the spline-surface implementation --------------------------------------------------------

void NSidedPatch::transform(const Transform *t) {
  if (spline != nullptr) SplineSurfaceImpl::transform(t);
  // The sides move next, so corner data and sample points from the old position are dropped.
  reset_cache();
  for (int i = 0; i < n_sides; ++i)
    if (sides[i] != nullptr) sides[i]->transform(t);
}

namespace {

// Shared by both directions, with split_into choosing the base's split. A failed split deletes the
// new patch and leaves the sides of self as they were.
int split_patch(NSidedPatch *self, SplineSurfaceImplPair *pair,
                int (SplineSurfaceImpl::*split_into)(double, SplineSurfaceImpl *,
                                                     SplineSurfaceImplPair *),
                double at) {
  NSidedPatch *other = new NSidedPatch(self->n_sides);
  if ((self->*split_into)(at, other, pair) == 0) {
    delete other;
    return 0;
  }
  // The new patch had only empty slots; it receives its own clones, along with band and
  // fit_option.
  other->copy_sides(*self);
  return 1;
}

}  // namespace

int NSidedPatch::split_u(double u, SplineSurfaceImplPair *pair) {
  return split_patch(this, pair, &SplineSurfaceImpl::split_u_into, u);
}

int NSidedPatch::split_v(double v, SplineSurfaceImplPair *pair) {
  return split_patch(this, pair, &SplineSurfaceImpl::split_v_into, v);
}

void NSidedPatch::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "n-sided patch, %d sides, band %g\n", n_sides, band);
  // side_params raises an error for an unfilled slot, so corners are printed only for a complete
  // patch. Printing may therefore trigger the corner preparation.
  if (sides_complete() != 0) {
    side_params();
    for (int i = 0; i < n_sides; ++i)
      std::fprintf(stream, "  corner %d (%g, %g)\n", i, sides[i]->corner.u, sides[i]->corner.v);
  }
  if (spline != nullptr) debug_print_fields(label, brief, stream);
}
