/*
 * Answers surface queries by passing them to a shared implementation and then turning whatever
 * depends on the normal when the handle is reversed. Several handles may share one implementation,
 * so a split that cuts first makes a private copy, while reversing touches only the handle's own
 * flag. Restriction is built from splits of a copy, and boxes and normal cones over a region are
 * taken from such a restricted copy. Saving and restoring branch on the file version in the same
 * way, so their forms must change together.
 */
#include "geometry/spline/spline_surface_def.h"

#include <cstring>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/shared_impl.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def_io.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

const char *const SPLINE_SURFACE_DEF_KIND_NAME = "spline";

namespace {

// The safe normal at a pole samples the curve of constant parameter a little inside the
// degenerate boundary: u' = u + fraction ((u_lo + u_hi) - factor u) steps from either end
// towards the middle by that fraction of the range.
constexpr double SAFE_NORMAL_INWARD_FRACTION = 1.0e-3;
// With factor 2 the bracket is the full range at the low end, minus the range at the high end and
// zero in the middle, so one formula steps inwards from either end. On a range of 0 to 10 it takes
// 0 to 0.01 and 10 to 9.99.
constexpr double SAFE_NORMAL_MID_POINT_FACTOR = 2.0;
// Steps between the five samples, as a fraction of the other range: round a periodic direction
// evenly, from end to end of an open one.
constexpr double SAFE_NORMAL_PERIODIC_FRACTION = 0.2;
// Five samples leave four steps. Four of 0.25 reach the far end of an open range, while four of
// 0.2 stop at 0.8 of a period, since one more would land on the first sample again.
constexpr double SAFE_NORMAL_OPEN_FRACTION = 0.25;
constexpr int SAFE_NORMAL_SAMPLES = 5;

SurfaceKindNode g_spline_surface_def_kind_node(SURF_SPLINE, SPLINE_SURFACE_DEF_KIND_NAME,
                                               &spline_surface_def_restore_text,
                                               &spline_surface_def_restore);

// A reversed handle's curvatures: k1, k2 and dir2 negated together, so that dir1, dir2 and the
// reversed normal stay a right-handed frame.
void reverse_curvatures(double *k1, UnitVector3 *dir2, double *k2) {
  // Callers may leave out results they do not want, so each pointer is tested. The curvatures stay
  // in their places: (3, 1) becomes (-3, -1) and is not sorted again.
  if (k1 != nullptr) *k1 = -*k1;
  if (k2 != nullptr) *k2 = -*k2;
  if (dir2 != nullptr) unit3_neg(*dir2, *dir2);
}

}  // namespace

SplineSurfaceDef::SplineSurfaceDef(SplineSurfaceImpl *impl_) { set_impl(impl_); }

SplineSurfaceDef::SplineSurfaceDef(SplineSurfaceData *spline_) {
  set_impl(new ExactSplineSurfaceImpl(spline_));
}

// The copy shares the implementation, so no spline data is duplicated until one of the two handles
// needs a private one.
SplineSurfaceDef::SplineSurfaceDef(const SplineSurfaceDef &other)
    : SurfaceDef(other), reversed(other.reversed) {
  set_impl(other.impl);
}

// set_impl takes the new use before it gives up the old one, so assigning a handle to itself keeps
// its implementation alive.
SplineSurfaceDef &SplineSurfaceDef::operator=(const SplineSurfaceDef &other) {
  set_impl(other.impl);
  reversed = other.reversed;
  return *this;
}

SplineSurfaceDef::~SplineSurfaceDef() { shared_def_release(impl); }

void SplineSurfaceDef::set_impl(SplineSurfaceImpl *new_impl) { shared_impl_assign(&impl, new_impl); }

SplineSurfaceData *SplineSurfaceDef::spline() const {
  return impl != nullptr ? impl->spline : nullptr;
}

double SplineSurfaceDef::fit_tolerance() const {
  return impl != nullptr ? impl->fit_tolerance : SPLINE_SURFACE_DEFAULT_TOLERANCE;
}

void SplineSurfaceDef::make_unique() { shared_impl_make_unique(&impl); }

SplineSurfaceDef *SplineSurfaceDef::reversed_copy(SplineSurfaceDef *out) const {
  *out = *this;
  // The flag belongs to out alone; both handles go on sharing one implementation.
  out->reverse();
  return out;
}

SplineSurfaceDef *spline_surface_def_transformed(SplineSurfaceDef *out, const SplineSurfaceDef *in,
                                                 const Transform *t) {
  // The work is done on a local copy and out is written last, so out may be the same handle as in.
  SplineSurfaceDef copy(*in);
  copy.transform(t);
  *out = copy;
  return out;
}

// --- split and restriction --------------------------------------------------------------------

namespace {

// The two directions of the handle's split, so that one body serves both.
struct SplitDirection {
  Interval *(SplineSurfaceDef::*range)(Interval *, const Box3 *) const;
  int (SplineSurfaceDef::*periodic)() const;
  double (SplineSurfaceDef::*period)() const;
  // These three act on the implementation itself, so split_along uses them only after make_unique.
  int (SplineSurfaceImpl::*split)(double, SplineSurfaceImplPair *);
  void (SplineSurfaceImpl::*shift)(double);
  void (SplineSurfaceImpl::*append)(SplineSurfaceImpl *);
};

// The entries must follow the field order. The u and v functions have the same types, so a mix-up
// of the two would still compile.
const SplitDirection k_split_u = {&SplineSurfaceDef::u_range, &SplineSurfaceDef::is_periodic_u,
                                  &SplineSurfaceDef::period_u, &SplineSurfaceImpl::split_u,
                                  &SplineSurfaceImpl::shift_u, &SplineSurfaceImpl::append_u};
const SplitDirection k_split_v = {&SplineSurfaceDef::v_range, &SplineSurfaceDef::is_periodic_v,
                                  &SplineSurfaceDef::period_v, &SplineSurfaceImpl::split_v,
                                  &SplineSurfaceImpl::shift_v, &SplineSurfaceImpl::append_v};

}  // namespace

// Cuts the surface at t in one direction. The result is a new heap handle that the caller must
// delete, even when it is empty because nothing lies before t; this handle ends up empty when
// nothing lies after t. The unique_ptr holds the piece until each return, so an exception on the
// way does not leak it.
SplineSurfaceDef *SplineSurfaceDef::split_along(bool in_v, double t) {
  const SplitDirection &dir = in_v ? k_split_v : k_split_u;
  std::unique_ptr<SplineSurfaceDef> piece(new SplineSurfaceDef);
  piece->reversed = reversed;
  if (impl == nullptr) return piece.release();
  // In an open direction a cut at an end, within the tolerance, or beyond it is settled without
  // touching the spline, so no sliver arises and no private copy is made. On 0 to 10, t = 0 gives
  // an empty piece and t = 10 gives the piece everything.
  if ((this->*dir.periodic)() == 0) {
    Interval range;
    (this->*dir.range)(&range, nullptr);
    if (t <= range.low + g_direction_tolerance) return piece.release();
    if (t >= range.high - g_direction_tolerance) {
      // The piece takes its use first; clearing this handle before that could drop the last use
      // and destroy the implementation.
      piece->set_impl(impl);
      set_impl(nullptr);
      return piece.release();
    }
  }
  // The split rewrites the spline in place, so without this the other handles on the
  // implementation would be cut as well.
  make_unique();
  // Read now, because the split changes the spline that the period is taken from.
  const double period = (this->*dir.period)();
  SplineSurfaceImplPair pair;
  (impl->*dir.split)(t, &pair);
  if (pair.before == nullptr) return piece.release();  // everything lies after t
  if (pair.after == nullptr) {
    piece->set_impl(pair.before);
    set_impl(nullptr);
    return piece.release();
  }
  // pair.before is this handle's implementation; pair.after is new and unused.
  if (period != 0.0) {
    // One period starting at t: the part before t goes round to the far end.
    (pair.before->*dir.shift)(period);
    (pair.after->*dir.append)(pair.before);
    // With a period of 10 over 0 to 10 and t = 3, the part 0 to 3 moves to 10 to 13 and is joined
    // to 3 to 10, which gives 3 to 13. This handle then drops its use of pair.before, whose spline
    // the append has taken.
    set_impl(pair.after);
    return piece.release();
  }
  // This handle holds the use that keeps pair.before alive, so the piece must take its own before
  // set_impl replaces it here.
  piece->set_impl(pair.before);
  set_impl(pair.after);
  return piece.release();
}

SplineSurfaceDef *SplineSurfaceDef::split_u(double u) { return split_along(false, u); }
SplineSurfaceDef *SplineSurfaceDef::split_v(double v) { return split_along(true, v); }

// Cuts a copy, which shares this implementation until a cut makes it private, so this handle stays
// as it is. Each direction takes two cuts: the first drops what lies before the wanted interval,
// the second returns what lies up to its end.
SplineSurfaceDef *SplineSurfaceDef::restrict_to(const ParamBox *region) const {
  Interval u_whole, v_whole;
  u_range(&u_whole, nullptr);
  v_range(&v_whole, nullptr);
  const bool periodic_u = is_periodic_u() != 0, periodic_v = is_periodic_v() != 0;
  // Only an open direction can miss the region; a periodic one reaches any parameter after whole
  // turns.
  if (!periodic_u && interval_overlap(region->u, u_whole) == 0) return nullptr;
  if (!periodic_v && interval_overlap(region->v, v_whole) == 0) return nullptr;
  std::unique_ptr<SplineSurfaceDef> copy(new SplineSurfaceDef(*this));
  const struct {
    bool in_v, periodic;
    const Interval &wanted, &whole;
  } directions[2] = {{false, periodic_u, region->u, u_whole}, {true, periodic_v, region->v, v_whole}};
  for (const auto &d : directions) {
    // A periodic direction asked for a full turn or more stays closed, since cutting would only
    // open it at the wanted start. With a range of 10, an interval from 2 to 12 is skipped here.
    if (d.periodic &&
        d.wanted.high - d.wanted.low > d.whole.high - d.whole.low - g_direction_tolerance)
      continue;
    // For a periodic direction this cut only opens the surface at the wanted start. Asked for 8 to
    // 12 on a period of 0 to 10, the copy becomes 8 to 18, so that the next cut at 12 can return 8
    // to 12.
    delete copy->split_along(d.in_v, d.wanted.low);
    // The split has finished with the old handle before reset deletes it, and what lies beyond the
    // wanted end goes with it.
    copy.reset(copy->split_along(d.in_v, d.wanted.high));
  }
  return copy.release();
}

// --- boxes and cones ----------------------------------------------------------------------------

Box3 *SplineSurfaceDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  if (impl == nullptr) return &(*out = Box3());
  Box3 box;
  impl->box(&box);
  box3_transform(box, box, t);
  // The limit is applied after the transform, so it must be given in the transformed space.
  if (limit == nullptr) return &(*out = box);
  return box3_intersect(*out, &box, limit);
}

namespace {

// The restricted copy of a handle over region, or null when nothing of it is left.
std::unique_ptr<SplineSurfaceDef> restricted(const SplineSurfaceDef &def, const ParamBox *region) {
  std::unique_ptr<SplineSurfaceDef> copy(def.restrict_to(region));
  // restrict_to can also return a handle without implementation. Turning it into null leaves the
  // callers one case to test.
  if (copy != nullptr && copy->implementation() == nullptr) copy.reset();
  return copy;
}

}  // namespace

Box3 *SplineSurfaceDef::box_over(Box3 *out, const ParamBox *region, const Transform *t) const {
  if (impl == nullptr) return &(*out = Box3());
  if (region == nullptr) {
    impl->box(out);
    return &box3_transform(*out, *out, t);
  }
  std::unique_ptr<SplineSurfaceDef> copy = restricted(*this, region);
  if (copy == nullptr) return &(*out = Box3());
  // The box of the cut copy bounds the region alone, so it can be tighter than the box of the
  // whole surface.
  copy->impl->box(out);
  return &box3_transform(*out, *out, t);
}

Box3 *SplineSurfaceDef::box_over(Box3 *out, const Transform *t, const ParamBox *region) const {
  return box_over(out, region, t);
}

NormalCone *SplineSurfaceDef::normal_cone(NormalCone *out, const ParamBox *region, int tag,
                                          const Transform *t) const {
  surface_eval_count_step("SplineSurfaceDef::normal_cone");
  const SplineSurfaceImpl *over = impl;
  // over may point into this copy, so the copy has to live until the cone has been computed.
  std::unique_ptr<SplineSurfaceDef> copy;
  if (region != nullptr && impl != nullptr) {
    copy = restricted(*this, region);
    over = copy != nullptr ? copy->impl : nullptr;
  }
  if (over == nullptr) {
    // Nothing left of the surface: the default cone, neither reversed nor moved.
    out->axis = g_x_axis;
    out->half_angle = SPLINE_SURFACE_DEFAULT_TOLERANCE;
    out->split_direction = 0;
    out->tag = 0;
    out->reserved = 0;
    return out;
  }
  over->normal_cone(out, tag);
  // Turning every normal round mirrors the cone through its apex: the axis changes sign and the
  // half angle stays.
  if (reversed != 0) unit3_neg(out->axis, out->axis);
  unit3_transform(out->axis, out->axis, t);
  return out;
}

// --- identity, sense and transform --------------------------------------------------------------

SurfaceDef *SplineSurfaceDef::clone() const { return new SplineSurfaceDef(*this); }

int SplineSurfaceDef::equals(const SurfaceDef *other_def) const {
  // The kind test must come first, since it is what makes the static_cast below valid.
  if (other_def == nullptr || other_def->kind() != SURF_SPLINE) return 0;
  const SplineSurfaceDef *other = static_cast<const SplineSurfaceDef *>(other_def);
  return shared_impl_handles_equal(reversed, impl, other->reversed, other->impl);
}

SurfaceDef *SplineSurfaceDef::transform(const Transform *t) {
  if (t == nullptr || impl == nullptr) return this;
  shared_impl_transform_handle(&impl, t);
  // The cross product of two mirrored derivatives is the opposite of the mirrored cross product,
  // so the flag is toggled to keep the normal on the same side of the surface. Mirrored in z, Su =
  // x and Sv = y still give z, though the image of the normal is -z.
  if (t->reflection != 0) reversed ^= 1;
  return this;
}

SurfaceDef *SplineSurfaceDef::reverse() {
  // Toggling with 1 needs the flag to be exactly 0 or 1; restore_fields reduces what it reads to
  // those values.
  reversed ^= 1;
  return this;
}

// --- queries at a point ---------------------------------------------------------------------------

UnitVector3 *SplineSurfaceDef::normal_at_point(UnitVector3 *out, const Point3 *p,
                                               const Param2 *guess) const {
  impl->normal_at_point(out, p, guess);
  if (reversed != 0) unit3_neg(*out, *out);
  return out;
}

UnitVector3 *SplineSurfaceDef::safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                                    const Param2 *guess) const {
  surface_eval_count_step("SplineSurfaceDef::safe_normal_at_point");
  normal_at_point(out, p, guess);
  if (!out->is_null()) return out;
  // Callers that hold no parameter of p pass none: the degenerate boundary is found from p's.
  Param2 found;
  // guess now points at the local found, which must stay in scope for as long as guess is used.
  if (guess == nullptr) guess = param_of_point(&found, p, nullptr);
  Interval u_whole, v_whole;
  u_range(&u_whole, nullptr);
  v_range(&v_whole, nullptr);
  Param2 sample;
  ParamVec2 step(0.0, 0.0);
  // The samples run along v when the boundary of constant u has shrunk to a point. With u from 0
  // to 1, open v from 0 to 4 and the pole at u = 0, they lie at u = 0.001 and v = 0, 1, 2, 3, 4;
  // with v periodic the step is 0.8 and the last lies at 3.2.
  if (is_degenerate_at_u(guess->u) != 0) {
    sample = Param2(guess->u + SAFE_NORMAL_INWARD_FRACTION *
                                   ((u_whole.low + u_whole.high) -
                                    SAFE_NORMAL_MID_POINT_FACTOR * guess->u),
                    v_whole.low);
    step.dv = (v_whole.high - v_whole.low) * (is_periodic_v() != 0 ? SAFE_NORMAL_PERIODIC_FRACTION
                                                                    : SAFE_NORMAL_OPEN_FRACTION);
  } else if (is_degenerate_at_v(guess->v) != 0) {
    sample = Param2(u_whole.low, guess->v + SAFE_NORMAL_INWARD_FRACTION *
                                                ((v_whole.low + v_whole.high) -
                                                 SAFE_NORMAL_MID_POINT_FACTOR * guess->v));
    step.du = (u_whole.high - u_whole.low) * (is_periodic_u() != 0 ? SAFE_NORMAL_PERIODIC_FRACTION
                                                                    : SAFE_NORMAL_OPEN_FRACTION);
  } else {
    // Away from the degenerate boundaries no samples are taken, and the caller gets the null
    // normal.
    return out;
  }
  Vector3 sum = g_zero_vector;
  for (int k = 0; k < SAFE_NORMAL_SAMPLES; ++k) {
    Point3 point;
    evaluate(&sample, &point, nullptr, nullptr);
    UnitVector3 n;
    // The sample serves as the guess for its own point. The sense is already applied here, so the
    // mean needs no further reversal.
    normal_at_point(&n, &point, &sample);
    vec3_add_in_place(sum, n);
    param2_add_vec_in_place(sample, step);
  }
  // Normals that cancel out leave no direction to take; out then keeps the null normal from the
  // first call.
  if (vec3_length(sum) > g_resolution) vec3_normalise(*out, sum);
  return out;
}

void SplineSurfaceDef::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                           UnitVector3 *dir2, double *k2,
                                           const Param2 *guess) const {
  impl->curvatures_at_point(p, dir1, k1, dir2, k2, guess);
  if (reversed != 0) reverse_curvatures(k1, dir2, k2);
}

double SplineSurfaceDef::curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                                   const Param2 *guess) const {
  const double k = impl->curvature_across_at_point(p, d, guess);
  return reversed != 0 ? -k : k;
}

void SplineSurfaceDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                                     CurvatureRecord *curvature, const Param2 *guess,
                                     Param2 *param) const {
  impl->project_point(p, foot, normal, curvature, guess, param);
  // The foot and its parameter do not depend on the sense, so only the normal and the curvature
  // need correcting.
  if (reversed == 0) return;
  if (normal != nullptr) unit3_neg(*normal, *normal);
  if (curvature != nullptr) reverse_curvatures(&curvature->k1, &curvature->dir2, &curvature->k2);
}

Param2 *SplineSurfaceDef::param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const {
  return impl->param_of_point(out, p, guess);
}

ParamVec2 *SplineSurfaceDef::param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const {
  return impl->param_vector(out, v, at);
}

// --- queries at a parameter -----------------------------------------------------------------------

void SplineSurfaceDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  impl->evaluate(uv, point, d1, d2);
}

Point3 *SplineSurfaceDef::point_at_param(Point3 *out, const Param2 *uv) const {
  return impl->point_at_param(out, uv);
}

UnitVector3 *SplineSurfaceDef::normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  impl->normal_at_param(out, uv);
  if (reversed != 0) unit3_neg(*out, *out);
  return out;
}

void SplineSurfaceDef::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                           UnitVector3 *dir2, double *k2) const {
  impl->curvatures_at_param(uv, dir1, k1, dir2, k2);
  if (reversed != 0) reverse_curvatures(k1, dir2, k2);
}

double SplineSurfaceDef::curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const {
  const double k = impl->curvature_across_at_param(uv, d);
  return reversed != 0 ? -k : k;
}

// These queries hand over spline(), null or not, instead of reaching through impl, so that a
// handle without surface can answer them.
int SplineSurfaceDef::is_periodic_u() const { return SplineSurfaceData::periodic_u(spline()); }
int SplineSurfaceDef::is_periodic_v() const { return SplineSurfaceData::periodic_v(spline()); }
int SplineSurfaceDef::is_closed_u() const { return SplineSurfaceData::closed_u(spline()); }
int SplineSurfaceDef::is_closed_v() const { return SplineSurfaceData::closed_v(spline()); }
double SplineSurfaceDef::period_u() const { return SplineSurfaceData::u_period(spline()); }
double SplineSurfaceDef::period_v() const { return SplineSurfaceData::v_period(spline()); }

// The limit box plays no part here or in u_range and v_range; the answer is for the whole surface.
ParamBox *SplineSurfaceDef::param_box(ParamBox *out, const Box3 *) const {
  return &SplineSurfaceData::param_box(*out, spline());
}

Interval *SplineSurfaceDef::u_range(Interval *out, const Box3 *) const {
  return &SplineSurfaceData::u_range(*out, spline());
}

Interval *SplineSurfaceDef::v_range(Interval *out, const Box3 *) const {
  return &SplineSurfaceData::v_range(*out, spline());
}

int SplineSurfaceDef::is_degenerate_at_u(double u) const {
  return SplineSurfaceData::u_end_flag(u, spline());
}

int SplineSurfaceDef::is_degenerate_at_v(double v) const {
  return SplineSurfaceData::v_end_flag(v, spline());
}

int SplineSurfaceDef::is_left_handed() const {
  // Two reversals cancel: a left-handed implementation under a reversed handle gives 0.
  return (impl->is_left_handed() != 0) != (reversed != 0) ? 1 : 0;
}

CurveDef *SplineSurfaceDef::iso_curve_at_v(double v) const { return impl->iso_curve_at_v(v, this); }
CurveDef *SplineSurfaceDef::iso_curve_at_u(double u) const { return impl->iso_curve_at_u(u, this); }

int SplineSurfaceDef::contains_point(const Point3 *p, double tol, const Param2 *guess,
                                     Param2 *param) const {
  return impl->contains_point(p, surface_contains_tolerance(tol), guess, param);
}

const char *SplineSurfaceDef::kind_name() const {
  static char buffer[SPLINE_SURFACE_KIND_NAME_BUFFER];
  return shared_impl_kind_name(buffer, sizeof buffer, sizeof buffer, impl,
                               SPLINE_SURFACE_KIND_NAME_SEPARATOR, SPLINE_SURFACE_DEF_KIND_NAME);
}

// --- saved, journal and debug forms ---------------------------------------------------------------

void SplineSurfaceDef::save() const {
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_name(SPLINE_SURFACE_DEF_KIND_NAME);
  } else {
    // The save goes on after the warning, and restore_fields gives such a record the unreversed
    // sense.
    if (reversed != 0) raise_warning(MSG_SURFACE_REVERSED_NOT_SAVED);
    ms_write_int(SURF_SPLINE);
  }
  save_fields();
}

void SplineSurfaceDef::save_fields() const {
  // This test must agree with the one in save, or the tag and the fields would be written in
  // different forms.
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_int(reversed);
    def_write_shared(impl);
  } else if (impl != nullptr) {
    impl->save();
  } else {
    // The record of an implementation without spline, read back as a handle without one.
    SplineSurfaceData::save(nullptr);
    ms_line_break();
  }
}

void SplineSurfaceDef::restore_fields() {
  // Emptied before reading, so a read that breaks off leaves no old surface under a new sense.
  set_impl(nullptr);
  SharedDef *def = nullptr;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    reversed = ms_read_int() != 0 ? 1 : 0;
    def = def_restore_shared(SPLINE_SURFACE_CLASS_SUFFIX, nullptr, 0);
  } else {
    // The older form carries no sense, so a flag left from earlier use of this handle must be
    // cleared.
    reversed = 0;
    def = def_restore_shared(SPLINE_SURFACE_CLASS_SUFFIX, EXACT_SPLINE_SURFACE_CLASS_NAME, 0);
  }
  // A class of another family, kept unread, or without spline is no surface: the handle stays
  // without one.
  SplineSurfaceImpl *restored = dynamic_cast<SplineSurfaceImpl *>(def);
  if (restored != nullptr && restored->spline == nullptr) restored = nullptr;
  set_impl(restored);
}

SurfaceDef *spline_surface_def_restore() {
  return surface_def_restore_fields_of<SplineSurfaceDef>();
}

TextWriter *SplineSurfaceDef::journal_write(TextWriter *writer) const {
  surface_def_journal_write_name(writer, SPLINE_SURFACE_DEF_KIND_NAME);
  return journal_write_fields(writer);
}

TextWriter *SplineSurfaceDef::journal_write_fields(TextWriter *writer) const {
  return shared_impl_journal_write(writer, reversed, impl);
}

void SplineSurfaceDef::journal_read(TextReader *reader) {
  set_impl(shared_impl_journal_read<SplineSurfaceImpl>(reader, &reversed));
}

// The kind name has to be consumed before this call, as journal_read starts at the fields. The
// unique_ptr frees the handle if reading throws.
SurfaceDef *spline_surface_def_restore_text(TextReader *reader) {
  std::unique_ptr<SplineSurfaceDef> def(new SplineSurfaceDef);
  def->journal_read(reader);
  return def.release();
}

void SplineSurfaceDef::debug_print(const char *label, FILE *stream) const {
  shared_impl_debug_print_handle(label, stream, "spline surface", reversed, impl,
                                 opt_spline_surface_brief_print.is_on() ? 1 : 0);
}
