/*
 * Implements a spline curve handle: a sense flag and a counted pointer to an implementation that
 * other handles may share. Parameters of a reversed handle are the negatives of the
 * implementation's, so queries negate the parameters going in, and the parameters and first
 * derivatives coming out. Copying a handle shares the implementation; changes go through
 * make_unique or the transform cache, so that other holders keep their curve. Splitting underlies
 * clipping, which in turn serves the boxes and tangent cones over a range. Saving and journalling
 * put the sense before the implementation, and the readers take them in that order.
 */
#include "geometry/spline/spline_curve_def.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/spline/exact_spline_curve_impl.h"
#include "geometry/spline/intersection_curve_impl.h"
#include "geometry/spline/shared_impl.h"
#include "geometry/spline/surface_curve_impl.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def_io.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

const char *const SPLINE_CURVE_DEF_KIND_NAME = "spline_curve";

namespace {

// Half angle of the cone of a handle without curve: no information.
constexpr double SPLINE_CURVE_DEFAULT_CONE_ANGLE = 3.14159265358979323846;

CurveDef *spline_curve_restore_from_text(TextReader *reader) {
  // The unique_ptr holds the handle until its fields are read, so an exception on the way frees
  // it.
  std::unique_ptr<SplineCurveDef> def(new SplineCurveDef);
  def->journal_read_fields(reader);
  return def.release();
}

CurveDef *spline_curve_restore_from_stream() {
  std::unique_ptr<SplineCurveDef> def(new SplineCurveDef);
  def->restore_fields();
  return def.release();
}

// The kind number and the name are the two marks save can write, so either one leads back to these
// readers.
CurveDefNode g_spline_curve_def_node(CURVE_SPLINE, SPLINE_CURVE_DEF_KIND_NAME,
                                     &spline_curve_restore_from_text,
                                     &spline_curve_restore_from_stream);

// The choice rule: the tolerance (compared with zero exactly) and the surfaces given decide.
SplineCurveImpl *choose_impl(SplineCurveData *spline, double tolerance, const SurfaceDef *surface1,
                             const SurfaceDef *surface2, ParamCurveData *param_curve1,
                             ParamCurveData *param_curve2) {
  // Tested first, so a zero tolerance gives the exact kind even when both surfaces are given.
  if (tolerance == 0.0)
    return new ExactSplineCurveImpl(spline, surface1, surface2, param_curve1, param_curve2);
  if (surface1 != nullptr && surface2 != nullptr)
    return new IntersectionCurveImpl(spline, tolerance, surface1, surface2, param_curve1,
                                     param_curve2);
  // A lone surface goes to the first slots, whichever argument it came in; a parameter curve
  // whose surface is not used is not taken over.
  if (surface1 != nullptr) {
    ParamCurveData::destroy(&param_curve2);
    return new SurfaceCurveImpl(spline, tolerance, surface1, param_curve1, 1);
  }
  // Reached with surface2 alone or with no surface at all; in the second case the implementation
  // gets a null surface.
  ParamCurveData::destroy(&param_curve1);
  return new SurfaceCurveImpl(spline, tolerance, surface2, param_curve2, 1);
}

// Converts between handle and implementation parameters. It is its own inverse, so the same call
// serves both directions.
double flip(double value, int reversed) { return reversed != 0 ? -value : value; }

}  // namespace

SplineCurveDef::SplineCurveDef(SplineCurveData *spline_, double tolerance,
                               const SurfaceDef *surface1_, const SurfaceDef *surface2_,
                               ParamCurveData *param_curve1_, ParamCurveData *param_curve2_) {
  set_impl(choose_impl(spline_, tolerance, surface1_, surface2_, param_curve1_, param_curve2_));
}

SplineCurveDef::SplineCurveDef(SplineCurveImpl *impl_) { set_impl(impl_); }

SplineCurveDef::SplineCurveDef(const SplineCurveDef &other) : CurveDef(other), reversed(other.reversed) {
  // Only the use count grows here; the curve itself is copied later, when one of the sharers is
  // about to change.
  set_impl(other.impl);
}

SplineCurveDef &SplineCurveDef::operator=(const SplineCurveDef &other) {
  set_impl(other.impl);
  reversed = other.reversed;
  return *this;
}

SplineCurveDef::~SplineCurveDef() { shared_def_release(impl); }

void SplineCurveDef::set_impl(SplineCurveImpl *new_impl) { shared_impl_assign(&impl, new_impl); }

const SplineCurveData *SplineCurveDef::spline() const {
  return impl != nullptr ? impl->spline : nullptr;
}
const SurfaceDef *SplineCurveDef::surface1() const {
  return impl != nullptr ? impl->first_surface() : nullptr;
}
const SurfaceDef *SplineCurveDef::surface2() const {
  return impl != nullptr ? impl->second_surface() : nullptr;
}
const ParamCurveData *SplineCurveDef::param_spline1() const {
  return impl != nullptr ? impl->first_param_curve() : nullptr;
}
const ParamCurveData *SplineCurveDef::param_spline2() const {
  return impl != nullptr ? impl->second_param_curve() : nullptr;
}

void SplineCurveDef::make_unique() { shared_impl_make_unique(&impl); }

void SplineCurveDef::map_range(double a, double b) { shared_impl_map_range(&impl, reversed, a, b); }

SplineCurveDef *SplineCurveDef::reversed_copy(SplineCurveDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

SplineCurveDef *spline_curve_def_transformed(SplineCurveDef *out, const SplineCurveDef *in,
                                             const Transform *t) {
  *out = *in;
  // The assignment above leaves in and out sharing one implementation, so its count is at least 2
  // and the transform answers with a cached copy. The curve of in stays as it was, provided in and
  // out are different handles.
  out->transform(t);
  return out;
}

CurveDef *SplineCurveDef::clone() const { return new SplineCurveDef(*this); }

int SplineCurveDef::equals(const CurveDef *other_def) const {
  if (other_def == nullptr || other_def->kind() != CURVE_SPLINE) return 0;
  const SplineCurveDef *other = static_cast<const SplineCurveDef *>(other_def);
  return shared_impl_handles_equal(reversed, impl, other->reversed, other->impl);
}

void SplineCurveDef::transform(const Transform *t) {
  shared_impl_transform_handle(&impl, t);
}

int SplineCurveDef::has_param_curve(int n) const {
  if (impl == nullptr) return 0;
  // The sign of n makes no difference: 1 and -1 both ask for the first curve, 2 and -2 for the
  // second. Other values answer 0.
  if (n == 1 || n == -1) return impl->first_param_curve() != nullptr ? 1 : 0;
  if (n == 2 || n == -2) return impl->second_param_curve() != nullptr ? 1 : 0;
  return 0;
}

// Cuts the handle at s: the handle keeps what lies after s and the returned piece, of the same
// sense, gets what lies before. Either may end up without an implementation. A periodic curve is
// not cut in two but moved round to start at s, and the piece comes back empty.
CurveDef *SplineCurveDef::split_at(double s, const Point3 *point) {
  std::unique_ptr<SplineCurveDef> piece(new SplineCurveDef);
  piece->reversed = reversed;
  if (impl == nullptr) return piece.release();
  const bool periodic = is_periodic() != 0;
  if (!periodic) {
    Interval range;
    param_range(&range, nullptr);
    // A cut within the tolerance of an end makes no sliver: here the handle keeps the whole curve,
    // and at the upper end the piece takes it.
    if (s <= range.low + g_direction_tolerance) return piece.release();
    if (s >= range.high - g_direction_tolerance) {
      piece->set_impl(impl);
      set_impl(nullptr);
      return piece.release();
    }
  }
  // The split below works on the implementation itself, so other handles must be detached from it
  // first.
  make_unique();
  const double t = flip(s, reversed);
  // Taken before the split, while the handle still holds the whole curve.
  const double p = period();
  SplineCurveImplPair pair;
  impl->split(t, point, &pair);
  // The implementation's part before t is the handle's part after s when reversed.
  SplineCurveImpl *first = reversed != 0 ? pair.after : pair.before;
  SplineCurveImpl *second = reversed != 0 ? pair.before : pair.after;
  // One period forward for the handle is one period back for a reversed implementation.
  const double shift = reversed != 0 ? -p : p;
  if (first == nullptr) return piece.release();  // everything lies after s
  if (second == nullptr) {
    // Everything lies before s: a periodic curve moves by one period to start at s.
    if (p != 0.0) {
      impl->shift_params(shift);
    } else {
      piece->set_impl(impl);
      set_impl(nullptr);
    }
    return piece.release();
  }
  if (p != 0.0) {
    // One period starting at s: the part before s goes round to the far end.
    first->shift_params(shift);
    // With period 10, range 0 to 10 and s = 4, first moves from 0..4 to 10..14 and is appended to
    // 4..10, giving 4..14. Reversed, with handle range -10..0 and s = -4, first moves from 4..10
    // to -6..0 and takes 0..4 behind it; the handle then reads this as -4..6. The order of append
    // differs because the implementation's parameters must increase along the joined curve.
    if (reversed != 0) {
      first->append(second);
      set_impl(first);
    } else {
      second->append(first);
      set_impl(second);
    }
    return piece.release();
  }
  // The piece takes its use first: if first were the implementation this handle holds, the next
  // call could otherwise destroy it.
  piece->set_impl(first);
  set_impl(second);
  return piece.release();
}

// Clips a clone, leaving the given curve untouched, by two cuts. For an open curve over 0..10 and
// the interval 2..5, the cut at 2 leaves 2..10 in the copy and the cut at 5 returns 2..5. The
// result belongs to the caller and is null when an open curve misses the interval.
CurveDef *curve_def_clip_to_interval(const CurveDef *curve, const Interval *interval) {
  if (curve == nullptr) return nullptr;
  if (interval == nullptr) return curve->clone();
  Interval range;
  curve->param_range(&range, nullptr);
  const bool periodic = curve->is_periodic() != 0;
  if (!periodic && interval_overlap(*interval, range) == 0) return nullptr;
  std::unique_ptr<CurveDef> copy(curve->clone());
  // An interval as long as the period, less the tolerance, covers the whole curve wherever it
  // starts, so nothing is cut.
  if (periodic && interval->high - interval->low > range.high - range.low - g_direction_tolerance)
    return copy.release();
  // A kind that does not split is returned whole.
  std::unique_ptr<CurveDef> before(copy->split_at(interval->low, nullptr));
  if (before == nullptr) return copy.release();
  return copy->split_at(interval->high, nullptr);
}

namespace {

// The clipped copy of a handle, or null when nothing is left of it.
std::unique_ptr<SplineCurveDef> clipped(const SplineCurveDef &def, const Interval *range) {
  std::unique_ptr<SplineCurveDef> copy(
      static_cast<SplineCurveDef *>(curve_def_clip_to_interval(&def, range)));
  // A clip can return a handle that holds no implementation; callers get null for that too and
  // have one case to test.
  if (copy != nullptr && copy->implementation() == nullptr) copy.reset();
  return copy;
}

}  // namespace

Box3 *SplineCurveDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  if (impl == nullptr) return &(*out = Box3());
  Box3 box;
  impl->box(&box);
  box3_transform(box, box, t);
  if (limit == nullptr) return &(*out = box);
  // The limit is applied after the transform, so it is given in the transformed space.
  return box3_intersect(*out, &box, limit);
}

Box3 *SplineCurveDef::box_over(Box3 *out, const Interval *range, const Transform *t) const {
  std::unique_ptr<SplineCurveDef> copy = clipped(*this, range);
  if (copy == nullptr) return &(*out = Box3());
  copy->impl->box(out);
  return &box3_transform(*out, *out, t);
}

Box3 *SplineCurveDef::box_between(Box3 *out, const Point3 *, const Point3 *,
                                  const Transform *t) const {
  // The two points are not used: the box of the whole curve also holds whatever part lies between
  // them.
  return box_within(out, nullptr, t);
}

TangentCone *SplineCurveDef::tangent_cone(TangentCone *out, const Interval *range, int tag,
                                          const Transform *t) const {
  std::unique_ptr<SplineCurveDef> copy = clipped(*this, range);
  if (copy == nullptr) {
    // The axis is arbitrary here, since a half angle of pi takes in every direction.
    out->axis = UnitVector3();
    vec3_normalise(out->axis, Vector3(1.0, 0.0, 0.0));
    out->half_angle = SPLINE_CURVE_DEFAULT_CONE_ANGLE;
    out->tag = 0;
    out->reserved = 0;
    return out;
  }
  copy->impl->tangent_cone(out, tag);
  if (reversed != 0) unit3_neg(out->axis, out->axis);
  unit3_transform(out->axis, out->axis, t);
  return out;
}

UnitVector3 *SplineCurveDef::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                              const double *guess) const {
  // The guess is copied so that the caller's value is not changed. A null guess is passed on as
  // null, which keeps no guess distinct from a guess of zero.
  double hint = guess != nullptr ? flip(*guess, reversed) : 0.0;
  impl->tangent_at_point(out, p, guess != nullptr ? &hint : nullptr);
  if (reversed != 0) unit3_neg(*out, *out);
  return out;
}

Vector3 *SplineCurveDef::curvature_at_point(Vector3 *out, const Point3 *p,
                                            const double *guess) const {
  double hint = guess != nullptr ? flip(*guess, reversed) : 0.0;
  // No sign change for a reversed handle: the curvature vector does not depend on the direction of
  // travel.
  return impl->curvature_at_point(out, p, guess != nullptr ? &hint : nullptr);
}

void SplineCurveDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent,
                                   Vector3 *curvature, const double *guess, double *param) const {
  curve_evaluation_count_step();
  double hint = guess != nullptr ? flip(*guess, reversed) : 0.0;
  impl->closest_point(p, foot, tangent, curvature, guess != nullptr ? &hint : nullptr, param);
  if (reversed == 0) return;
  if (tangent != nullptr) unit3_neg(*tangent, *tangent);
  if (param != nullptr) *param = -*param;
}

double SplineCurveDef::param_of_point(const Point3 *p, const double *guess) const {
  curve_evaluation_count_step();
  double hint = guess != nullptr ? flip(*guess, reversed) : 0.0;
  const double s = flip(impl->param_of_point(p, guess != nullptr ? &hint : nullptr), reversed);
  if (reversed != 0 && is_closed() != 0) {
    // The start of a reversed closed curve is its lower end, not the upper one it equals.
    Interval range;
    param_range(&range, nullptr);
    // With the spline over 0..10 the reversed handle runs over -10..0. An answer of 0 from the
    // implementation is the handle's upper end, and -10 is returned for the same point.
    if (s == range.high) return range.low;
  }
  return s;
}

// Outside the range an open curve continues as the straight line along its end tangent; a periodic
// one goes to the implementation with s as it is.
void SplineCurveDef::evaluate(double s, Point3 *position, Vector3 *d1, Vector3 *d2, int,
                              int approximate) const {
  curve_evaluation_count_step();
  if (is_periodic() == 0) {
    Interval range;
    param_range(&range, nullptr);
    const double end = s < range.low ? range.low : s > range.high ? range.high : s;
    if (end != s) {
      // The end is evaluated directly: on a range that is not ordered, clamping again would not end.
      Point3 end_point;
      Vector3 end_d1, end_d2;
      // The first derivative is asked for even when the caller does not want it, because the
      // extension is built from it.
      impl->evaluate(flip(end, reversed), &end_point, &end_d1, d2 != nullptr ? &end_d2 : nullptr, approximate);
      if (reversed != 0) vec3_neg(end_d1, end_d1);
      const double beyond = s - end;
      Vector3 step;
      // With range 0..1, s = 1.5 and end derivative (2, 0, 0), beyond is 0.5 and the point lies
      // (1, 0, 0) past the end.
      if (position != nullptr) point3_add_vec(*position, end_point, vec3_scale(step, beyond, end_d1));
      if (d1 != nullptr) *d1 = end_d1;
      // The line has no second derivative. The end's own value is kept only while the distance
      // past the end, beyond times the derivative's length, is within g_resolution.
      if (d2 != nullptr)
        *d2 = std::fabs(beyond) <= g_resolution / vec3_length(end_d1) ? end_d2 : g_zero_vector;
      return;
    }
  }
  impl->evaluate(flip(s, reversed), position, d1, d2, approximate);
  // Only the first derivative changes sign; in the second the two sign changes cancel.
  if (reversed != 0 && d1 != nullptr) vec3_neg(*d1, *d1);
}

Point3 *SplineCurveDef::point_at(Point3 *out, double s, int, int approximate) const {
  // Unlike evaluate, this adds no straight extension: s reaches the implementation without being
  // clamped to the range.
  return impl->point_at(out, flip(s, reversed), approximate);
}

Vector3 *SplineCurveDef::derivative_at(Vector3 *out, double s, int, int approximate) const {
  impl->derivative_at(out, flip(s, reversed), approximate);
  if (reversed != 0) vec3_neg(*out, *out);
  return out;
}

Vector3 *SplineCurveDef::curvature_at(Vector3 *out, double s, int, int approximate) const {
  return impl->curvature_at(out, flip(s, reversed), approximate);
}

double SplineCurveDef::fit_tolerance() const {
  return impl != nullptr ? impl->fit_tolerance : SPLINE_CURVE_DEFAULT_TOLERANCE;
}

int SplineCurveDef::is_periodic() const { return SplineCurveData::is_periodic(spline()); }
int SplineCurveDef::is_closed() const { return SplineCurveData::is_closed(spline()); }
double SplineCurveDef::period() const { return SplineCurveData::period(spline()); }

Interval *SplineCurveDef::param_range(Interval *out, const Box3 *) const {
  SplineCurveData::param_range(*out, spline());
  // A spline range of 2..5 is -5..-2 for the reversed handle.
  if (reversed != 0) interval_neg(*out, *out);
  return out;
}

double SplineCurveDef::length_between(double s0, double s1) const {
  if (reversed == 0) return SplineCurveData::length_between(spline(), s0, s1);
  // Going from 1 to 3 on the handle is going from -1 to -3 on the spline. The outer minus restores
  // the sign, which relies on the length being signed by the order of its ends.
  return -SplineCurveData::length_between(spline(), -s0, -s1);
}

double SplineCurveDef::param_at_length(double s, double length) const {
  if (reversed == 0) return SplineCurveData::param_at_length(spline(), s, length);
  // Advancing by length on the handle means going back by it on the spline, so the start, the
  // length and the answer are all negated.
  return -SplineCurveData::param_at_length(spline(), -s, -length);
}

ParamNode *SplineCurveDef::extreme_params(const Vector3 *dir) const {
  const SplineCurveData *data = spline();
  if (data == nullptr || data->curve == nullptr) return nullptr;
  const int capacity = data->curve->span_count * 2 * (data->curve->degree > 0 ? data->curve->degree : 1);
  std::unique_ptr<double[]> params(new double[capacity]);
  std::unique_ptr<int[]> kinds(new int[capacity]);
  const double direction[3] = {dir->x, dir->y, dir->z};
  int count = spl_curve_extreme_params(data->curve, direction, params.get(), kinds.get(), capacity);
  // The count can exceed what the arrays hold; reading stops at their end.
  if (count > capacity) count = capacity;
  // Built from the far end so that the list runs in increasing parameter of the handle.
  ParamNode *head = nullptr;
  for (int k = 0; k < count; ++k) {
    // Each node goes in front of the last, so the final one made heads the list. Parameters 1, 4,
    // 7 are taken from 7 down to 1; for a reversed handle they are taken from 1 up to 7 and give
    // the list -7, -4, -1.
    const int i = reversed != 0 ? k : count - 1 - k;
    ParamNode *node = new ParamNode;
    node->init(head, flip(params[i], reversed), kinds[i]);
    head = node;
  }
  return head;
}

// Tests in two stages: a search widened by the fit tolerance finds a candidate parameter, then,
// for a curve with a fit tolerance other than the default, the distance to the point there is held
// against tol alone. *param is set once the first stage succeeds, even if the second answers 0.
int SplineCurveDef::contains_point(const Point3 *p, double tol, const double *guess,
                                   double *param) const {
  if (tol < g_resolution) tol = g_resolution;
  double hint = guess != nullptr ? flip(*guess, reversed) : 0.0;
  double found = 0.0;
  if (SplineCurveData::point_on_curve(p, tol + impl->fit_tolerance * SPLINE_CURVE_POINT_TEST_WIDENING,
                                      impl->spline, guess != nullptr ? &hint : nullptr, &found) == 0)
    return 0;
  found = flip(found, reversed);
  if (param != nullptr) *param = found;
  if (impl->fit_tolerance == SPLINE_CURVE_DEFAULT_TOLERANCE) return 1;
  Interval range;
  param_range(&range, nullptr);
  Point3 q;
  // At an end the end point itself is measured; elsewhere the candidate serves as the guess for a
  // projection, which also replaces *param by the parameter of the foot.
  if (found == range.low || found == range.high) {
    point_at(&q, found, 0, 0);
  } else {
    project_point(p, &q, nullptr, nullptr, &found, param);
  }
  Vector3 d;
  return vec3_length(point3_diff(d, *p, q)) < tol ? 1 : 0;
}

const char *SplineCurveDef::kind_name() const {
  // One buffer serves every handle, so the name returned lasts only until the next call.
  static char buffer[SPLINE_CURVE_TYPE_NAME_BUFFER];
  // The curve's name keeps one byte of the buffer spare.
  return shared_impl_kind_name(buffer, sizeof buffer, sizeof buffer - 1, impl,
                               SPLINE_CURVE_TYPE_NAME_SEPARATOR, SPLINE_CURVE_DEF_KIND_NAME);
}

// The version being written decides whether the kind goes out as a name or as a number;
// save_fields makes the same choice for the implementation.
void SplineCurveDef::save() const {
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS)
    ms_write_name(SPLINE_CURVE_DEF_KIND_NAME);
  else
    ms_write_int(CURVE_SPLINE);
  save_fields();
}

void SplineCurveDef::save_fields() const {
  ms_write_int(reversed);
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    def_write_shared(impl);
  } else if (impl != nullptr) {
    impl->save();
  }
}

void SplineCurveDef::restore_fields() {
  reversed = ms_read_int() != 0 ? 1 : 0;
  // The test matches the one in save_fields, so that each form is read back the way it was
  // written.
  SharedDef *def = g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS
                       ? def_restore_shared(SPLINE_CURVE_CLASS_SUFFIX, nullptr, 0)
                       : def_restore_shared(SPLINE_CURVE_CLASS_SUFFIX, INTERSECTION_CURVE_CLASS_NAME, 0);
  // A class of another family, or kept unread, is no spline curve: the handle stays without one.
  SplineCurveImpl *restored = dynamic_cast<SplineCurveImpl *>(def);
  set_impl(restored);
}

TextWriter *SplineCurveDef::journal_write(TextWriter *writer) const {
  text_write_string(writer, SPLINE_CURVE_DEF_KIND_NAME);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return journal_write_fields(writer);
}

TextWriter *SplineCurveDef::journal_write_fields(TextWriter *writer) const {
  return shared_impl_journal_write(writer, reversed, impl);
}

void SplineCurveDef::journal_read_fields(TextReader *reader) {
  // The implementation is read in full before set_impl runs, so an exception while reading leaves
  // the handle holding the one it had.
  set_impl(shared_impl_journal_read<SplineCurveImpl>(reader, &reversed));
}

void SplineCurveDef::debug_print(const char *label, FILE *stream) const {
  shared_impl_debug_print_handle(label, stream, "spline curve", reversed, impl,
                                 opt_spline_curve_brief_print.is_on() ? 1 : 0);
}
