/*
 * Sweeps a profile curve along a path curve: the exact surface is profile(u) + path(v) - anchor,
 * with a B-spline approximation kept beside it. The two curves, the anchor and the two ranges are
 * the definition; build_spline derives the spline and its fit tolerance from them. Construction
 * and both readers go through build_spline, whereas clone, transform, shift, split and append
 * update the existing spline together with the definition. Evaluation, curvatures and
 * iso-parameter curves work on the exact curves and do not touch the spline.
 */
#include "geometry/spline/translational_spline_surface_impl.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/curve_def_field.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/translational_surface_geometry.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "geometry/spline/swept_surface_ranges.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

const char *const TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME = "DefTranslationalSurface";

namespace {

// Reads the fields in the order save writes them: profile, path, anchor, then the low and high
// ends of the profile range and of the path range. The record has no spline, so it is rebuilt
// last, once the numbers have been checked. The unique_ptr owns the half-read object until
// everything has succeeded.
SharedDef *translational_restore() {
  std::unique_ptr<TranslationalSplineSurfaceImpl> impl(new TranslationalSplineSurfaceImpl);
  impl->profile = curve_def_restore();
  impl->path = curve_def_restore();
  ms_read_point(&impl->anchor);
  double ends[4];
  for (double &end : ends) end = ms_read_double();
  const double anchor[3] = {impl->anchor.x, impl->anchor.y, impl->anchor.z};
  surface_def_require_finite(anchor, 3);
  surface_def_require_finite(ends, 4);
  impl->profile_range = Interval(ends[0], ends[1]);
  impl->path_range = Interval(ends[2], ends[3]);
  impl->rebuild_spline();
  return impl.release();
}

// The journal counterpart of translational_restore, with the same field order, which journal_write
// has to keep. The ends start at zero, so they hold defined values whatever the reader delivers,
// and the checks come before the rebuild uses them.
SharedDef *translational_make(TextReader *reader) {
  std::unique_ptr<TranslationalSplineSurfaceImpl> impl(new TranslationalSplineSurfaceImpl);
  curve_def_restore_named(reader, &impl->profile);
  curve_def_restore_named(reader, &impl->path);
  text_read_point3(reader, &impl->anchor);
  double ends[4] = {0.0, 0.0, 0.0, 0.0};
  for (double &end : ends) text_read_double(reader, &end);
  const double anchor[3] = {impl->anchor.x, impl->anchor.y, impl->anchor.z};
  surface_def_require_read(reader, anchor, 3);
  surface_def_require_read(reader, ends, 4);
  impl->profile_range = Interval(ends[0], ends[1]);
  impl->path_range = Interval(ends[2], ends[3]);
  impl->rebuild_spline();
  return impl.release();
}

// The two functions differ in their source: make takes its fields from a text reader, restore from
// the model stream.
DefClassNode g_translational_surface_node(TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME,
                                          &translational_make, &translational_restore);

// The approximation of a curve over its range with its error; an ellipse's rational spline is
// exact but for round-off, which g_resolution stands for.
SplineCurveData *approximate_with_error(const CurveDef *curve, const Interval &range,
                                        double *error) {
  // The error is written by the approximation first; the ellipse case then replaces it, so the
  // order of these two lines matters.
  SplineCurveData *spline = curve_def_approximate(curve, range, g_fit_tolerance, error);
  if (curve->kind() == CURVE_ELLIPSE) *error = g_resolution;
  return spline;
}

// The vector from the anchor to the curve's point at t, which is how far the other curve has to
// move to pass through that point's place on the surface.
Vector3 &displacement(Vector3 &out, const CurveDef *curve, double t, const Point3 &anchor) {
  Point3 p;
  curve->point_at(&p, t, 0, 0);
  return point3_diff(out, p, anchor);
}

// The given curve stays as it is; the caller owns the moved copy.
CurveDef *moved_clone(const CurveDef *curve, const Vector3 &by) {
  CurveDef *moved = curve->clone();
  Transform t;
  moved->transform(&transform_make_translation(t, by));
  return moved;
}

}  // namespace

// The test is written in the negative so that a NaN difference also raises the error. A range of 2
// to 2 passes with length zero, while 2 to 1 is refused.
Interval swept_surface_curve_range(const CurveDef *curve) {
  Interval range;
  curve->param_range(&range, nullptr);
  if (!(range.high - range.low >= 0.0)) raise_error(MSG_PROC_SURFACE_EMPTY_RANGE);
  return range;
}

// A range that is passed in is taken as given; only a missing one is read from the curve and
// checked. Without an anchor the path's point at the low end of its range serves, which makes the
// surface at that v the profile itself. The given curves are cloned, so they stay with the caller.
TranslationalSplineSurfaceImpl::TranslationalSplineSurfaceImpl(const CurveDef *profile_,
                                                               const CurveDef *path_,
                                                               const Interval *profile_range_,
                                                               const Interval *path_range_,
                                                               const Point3 *anchor_) {
  if (profile_ == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  if (path_ == nullptr) raise_error(MSG_PROC_SURFACE_NO_PATH);
  // Everything that can fail runs on the given curves before the clones are made, so that an
  // error strands nothing.
  profile_range = profile_range_ != nullptr ? *profile_range_ : swept_surface_curve_range(profile_);
  path_range = path_range_ != nullptr ? *path_range_ : swept_surface_curve_range(path_);
  if (anchor_ != nullptr)
    anchor = *anchor_;
  else
    path_->point_at(&anchor, path_range.low, 0, 0);
  // Passes the argument anchor_, not the member: when it is null the member is already the path's
  // start point, and build_spline can leave out the translation.
  spline = build_spline(profile_, path_, profile_range, path_range, anchor_, &fit_tolerance);
  profile = profile_->clone();
  path = path_->clone();
}

TranslationalSplineSurfaceImpl::~TranslationalSplineSurfaceImpl() {
  delete profile;
  delete path;
}

// Approximates each curve over its range, sweeps the two splines and adds the three errors, since
// each can displace the surface independently. Errors of 0.001, 0.002 and 0 give a fit tolerance
// of 0.003. The holders own the curve splines during the sweep, and the returned surface spline
// belongs to the caller.
SplineSurfaceData *TranslationalSplineSurfaceImpl::build_spline(
    const CurveDef *profile, const CurveDef *path, const Interval &profile_range,
    const Interval &path_range, const Point3 *anchor, double *fit_tolerance) {
  double e1 = 0.0, e2 = 0.0, e3 = 0.0;
  // A curve known only at its ends has no approximation to sweep.
  SplineCurveHolderOwner a(approximate_with_error(profile, profile_range, &e1));
  if (a.holder == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  SplineCurveHolderOwner b(approximate_with_error(path, path_range, &e2));
  if (b.holder == nullptr) raise_error(MSG_PROC_SURFACE_NO_PATH);
  SplineSurfaceData *s = SplineSurfaceData::make_translational(a.holder, b.holder, 0.0, &e3);
  if (anchor != nullptr && s != nullptr) {
    // The spline subtracts the path's start point instead of the anchor.
    Point3 start;
    Vector3 by;
    Transform t;
    path->point_at(&start, path_range.low, 0, 0);
    // For a path that starts at (0, 0, 4) and an anchor at the origin, the swept spline begins on
    // the profile itself and is moved by (0, 0, 4). This arises after a split in v, where the
    // later piece keeps the old anchor but its path range starts further along.
    SplineSurfaceData::transform(s,
                                 &transform_make_translation(t, point3_diff(by, start, *anchor)));
  }
  *fit_tolerance = e1 + e2 + e3;
  return s;
}

// Meant for an object that has its definition but no spline yet: the spline pointer is overwritten
// without deleting what it held. The null checks are needed because the readers can leave a curve
// unset.
void TranslationalSplineSurfaceImpl::rebuild_spline() {
  if (profile == nullptr) raise_error(MSG_PROC_SURFACE_NO_PROFILE);
  if (path == nullptr) raise_error(MSG_PROC_SURFACE_NO_PATH);
  spline = build_spline(profile, path, profile_range, path_range, &anchor, &fit_tolerance);
}

// Compares the definitions and leaves out the spline and the fit tolerance. The class names are
// compared first because the static_cast does not check the type. The anchors may differ by
// g_resolution, but the range ends must match exactly: 0 to 1 and 0 to 1.000001 are unequal.
int TranslationalSplineSurfaceImpl::equals(const SharedDef *other_def) const {
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const auto *other = static_cast<const TranslationalSplineSurfaceImpl *>(other_def);
  Vector3 gap;
  return curve_def_fields_equal(profile, other->profile) &&
                 curve_def_fields_equal(path, other->path) &&
                 vec3_length(point3_diff(gap, anchor, other->anchor)) <= g_resolution &&
                 profile_range.low == other->profile_range.low &&
                 profile_range.high == other->profile_range.high &&
                 path_range.low == other->path_range.low &&
                 path_range.high == other->path_range.high
             ? 1
             : 0;
}

// The current record leaves out the spline and the fit tolerance, which translational_restore
// computes again. An older version gets the base fields alone, and the warning is raised only if
// the spline deviates from the exact surface, that is, when the tolerance is not zero.
void TranslationalSplineSurfaceImpl::save() const {
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) {
    // Older readers know the spline only.
    if (fit_tolerance != 0.0) raise_warning(MSG_PROC_SURFACE_SWEPT_EXACT_OLD);
    save_fields();
    return;
  }
  ms_line_break();
  curve_def_save(profile);
  ms_line_break();
  curve_def_save(path);
  ms_line_break();
  ms_write_point(&anchor);
  ms_line_break();
  ms_write_double(profile_range.low);
  ms_write_double(profile_range.high);
  ms_write_double(path_range.low);
  ms_write_double(path_range.high);
}

void TranslationalSplineSurfaceImpl::debug_print_body(const char *label, int brief,
                                                      FILE *stream) const {
  if (stream == nullptr) return;
  debug_print_fields(label, brief, stream);
  char label2[256];
  // The dotted label is cut to 255 characters if it is longer; the lines printed here directly use
  // the full label.
  std::snprintf(label2, sizeof label2, "%s.", label);
  curve_def_debug_print_field(label, label2, "profile", profile, brief, stream);
  curve_def_debug_print_field(label, label2, "path", path, brief, stream);
  std::fprintf(stream, "%sanchor ", label);
  point3_debug_print(anchor, stream);
  std::fprintf(stream, "\n%sprofile range ", label);
  profile_range.debug_print(stream);
  std::fprintf(stream, "\n%spath range ", label);
  path_range.debug_print(stream);
  std::fprintf(stream, "\n");
}

// Clones both curves so that each object deletes its own. The target must not hold curves yet,
// because its pointers are overwritten without a delete. The spline and the fit tolerance are left
// to the caller: clone copies them itself, and swept_split has split the spline before it calls
// this.
void TranslationalSplineSurfaceImpl::copy_definition_to(
    TranslationalSplineSurfaceImpl *copy) const {
  copy->profile = profile != nullptr ? profile->clone() : nullptr;
  copy->path = path != nullptr ? path->clone() : nullptr;
  copy->anchor = anchor;
  copy->profile_range = profile_range;
  copy->path_range = path_range;
}

TranslationalSplineSurfaceImpl *TranslationalSplineSurfaceImpl::clone() const {
  std::unique_ptr<TranslationalSplineSurfaceImpl> copy(new TranslationalSplineSurfaceImpl);
  copy->spline = SplineSurfaceData::copy(spline);
  copy->fit_tolerance = fit_tolerance;
  copy_definition_to(copy.get());
  return copy.release();
}

// The anchor has to move with both curves. Under a translation by (0, 0, 5) the sum of the curve
// points gains 10 and the anchor takes 5 away, so the surface moves by 5 as it should.
void TranslationalSplineSurfaceImpl::transform(const Transform *t) {
  if (profile != nullptr) profile->transform(t);
  if (path != nullptr) path->transform(t);
  point3_transform_in_place(anchor, t);
  SplineSurfaceImpl::transform(t);
}

void TranslationalSplineSurfaceImpl::shift_u(double delta) {
  swept_range_shift(profile_range, delta);
  SplineSurfaceImpl::shift_u(delta);
}

void TranslationalSplineSurfaceImpl::shift_v(double delta) {
  swept_range_shift(path_range, delta);
  SplineSurfaceImpl::shift_v(delta);
}

// The u direction belongs to the profile and v to the path. Splitting a profile range of 0 to 1 at
// 0.4 leaves 0 to 0.4 here and gives 0.4 to 1 to the new piece; both keep the whole profile, path
// and anchor.
int TranslationalSplineSurfaceImpl::split_u(double u, SplineSurfaceImplPair *pair) {
  return swept_split(this, u, true, &TranslationalSplineSurfaceImpl::profile_range, pair);
}

int TranslationalSplineSurfaceImpl::split_v(double v, SplineSurfaceImplPair *pair) {
  return swept_split(this, v, false, &TranslationalSplineSurfaceImpl::path_range, pair);
}

// The other surface must be of this kind, as swept_append casts it unchecked. Only its spline and
// range are taken over, so its curves have to describe the same surface as the ones kept here.
void TranslationalSplineSurfaceImpl::append_u(SplineSurfaceImpl *other) { swept_append(this, other, true, &TranslationalSplineSurfaceImpl::profile_range); }

void TranslationalSplineSurfaceImpl::append_v(SplineSurfaceImpl *other) { swept_append(this, other, false, &TranslationalSplineSurfaceImpl::path_range); }

// Leaves the search to project_point and asks for the parameter alone; the null outputs are not
// computed.
Param2 *TranslationalSplineSurfaceImpl::param_of_point(Param2 *out, const Point3 *p,
                                                       const Param2 *guess) const {
  count_evaluation("TranslationalSplineSurfaceImpl::param_of_point");
  project_point(p, nullptr, nullptr, nullptr, guess, out);
  return out;
}

// Each curve fills its own slots: the profile gives Su and Suu, the path Sv and Svv. Suv is zero
// because neither term of the sum depends on both parameters. With profile point (2, 0, 0), path
// point (1, 1, 5) and anchor (1, 1, 0), the position is (2, 0, 5).
void TranslationalSplineSurfaceImpl::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1,
                                              Vector3 *d2) const {
  count_evaluation("TranslationalSplineSurfaceImpl::evaluate");
  Point3 p1, p2;
  profile->evaluate(uv->u, &p1, d1 != nullptr ? &d1[0] : nullptr, d2 != nullptr ? &d2[0] : nullptr,
                    0, 0);
  path->evaluate(uv->v, &p2, d1 != nullptr ? &d1[1] : nullptr, d2 != nullptr ? &d2[2] : nullptr, 0,
                 0);
  if (point != nullptr) {
    Vector3 moved;
    point3_add_vec(*point, p1, point3_diff(moved, p2, anchor));
  }
  if (d2 != nullptr) d2[1] = g_zero_vector;
}

// The tangent and curvature vector of each curve are enough for the principal curvatures, since
// the mixed derivative vanishes.
void TranslationalSplineSurfaceImpl::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1,
                                                         double *k1, UnitVector3 *dir2,
                                                         double *k2) const {
  count_evaluation("TranslationalSplineSurfaceImpl::curvatures_at_param");
  UnitVector3 t1, t2;
  Vector3 c1, c2;
  profile->unit_tangent_at(&t1, uv->u);
  profile->curvature_at(&c1, uv->u, 0, 0);
  path->unit_tangent_at(&t2, uv->v);
  path->curvature_at(&c2, uv->v, 0, 0);
  translational_principal_curvatures(t1, c1, t2, c2, dir1, k1, dir2, k2);
}

// At constant v the surface is the profile moved by path(v) - anchor, so a translated clone is
// exact and the owner handle is not needed.
CurveDef *TranslationalSplineSurfaceImpl::iso_curve_at_v(double v, const SplineSurfaceDef *) const {
  Vector3 by;
  return moved_clone(profile, displacement(by, path, v, anchor));
}

CurveDef *TranslationalSplineSurfaceImpl::iso_curve_at_u(double u, const SplineSurfaceDef *) const {
  Vector3 by;
  return moved_clone(path, displacement(by, profile, u, anchor));
}

// Two separators in a row leave an empty field after the class name. The range ends follow in the
// order translational_make reads them.
TextWriter *TranslationalSplineSurfaceImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  curve_def_journal_write(writer, profile);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  curve_def_journal_write(writer, path);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  text_write_point3(writer, anchor);
  for (double end : {profile_range.low, profile_range.high, path_range.low, path_range.high}) {
    text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
    text_write_double(writer, end);
  }
  return writer;
}
