// The surface ruled by the normals of a base surface along a curve on it.

#include "geometry/surfaces/normal_ruled_surface_def.h"

#include <cmath>
#include <memory>
#include <string>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/definition_fields.h"
#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"

namespace {

// Appended to the caller's label for the lines of the parts.
constexpr char LABEL_SUFFIX = '>';

}  // namespace

// The values at one curve parameter from which evaluate and iso_curve_at_u build the surface P(u,
// v) = C(u) + v |C'(u)| N(u). Without the second-order request of frame_at, e and dn are zero and
// d2 is not written.
struct NormalRuledSurfaceDef::Frame {
  Point3 c;
  Vector3 d1, d2;
  double speed;
  UnitVector3 normal;  // flipped with the surface
  double e;            // rate of change of the speed
  Vector3 dn;          // change of the normal along the curve
};

// The surface owns copies of its parts, so the caller keeps the arguments. The parameter curve is
// optional and serves only to seed searches on the base surface.
NormalRuledSurfaceDef::NormalRuledSurfaceDef(const CurveDef *curve, const SurfaceDef *surface,
                                             const ParamCurveDef *param_curve)
    : curve_(curve != nullptr ? curve->clone() : nullptr),
      surface_(surface_def_clone(surface)),
      param_curve_(param_curve != nullptr ? new ParamCurveDef(*param_curve) : nullptr) {}

NormalRuledSurfaceDef::NormalRuledSurfaceDef(const NormalRuledSurfaceDef &other)
    : SurfaceDef(other),
      curve_(other.curve_ != nullptr ? other.curve_->clone() : nullptr),
      surface_(surface_def_clone(other.surface_)),
      param_curve_(other.param_curve_ != nullptr ? new ParamCurveDef(*other.param_curve_) : nullptr),
      flipped_(other.flipped_) {}

NormalRuledSurfaceDef &NormalRuledSurfaceDef::operator=(const NormalRuledSurfaceDef &other) {
  if (this == &other) return *this;
  // The copy is made before anything is released, so a failure while cloning leaves this object as
  // it was.
  NormalRuledSurfaceDef copy(other);
  release();
  curve_ = copy.curve_;
  surface_ = copy.surface_;
  param_curve_ = copy.param_curve_;
  flipped_ = copy.flipped_;
  // The pointers now belong to this object; clearing them keeps the destructor of copy from
  // deleting them.
  copy.curve_ = nullptr;
  copy.surface_ = nullptr;
  copy.param_curve_ = nullptr;
  return *this;
}

NormalRuledSurfaceDef::~NormalRuledSurfaceDef() { release(); }

void NormalRuledSurfaceDef::release() {
  delete curve_;
  delete surface_;
  delete param_curve_;
  // Cleared because restore_fields goes on using the object after the release: if a read fails
  // midway, the destructor must not delete the old parts again.
  curve_ = nullptr;
  surface_ = nullptr;
  param_curve_ = nullptr;
}

// out may be this object itself: the assignment then returns at once and the reversal happens in
// place.
NormalRuledSurfaceDef *NormalRuledSurfaceDef::reversed_copy(NormalRuledSurfaceDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

NormalRuledSurfaceDef *NormalRuledSurfaceDef::transformed_copy(NormalRuledSurfaceDef *out,
                                                               const Transform *t) const {
  *out = *this;
  out->transform(t);
  return out;
}

// --- the frame along the curve -----------------------------------------------------------------

void NormalRuledSurfaceDef::base_normal_at(double s, Vector3 *d1, UnitVector3 *normal) const {
  // The normal comes back as the base surface now gives it, with any reversal included. That is
  // what the wall's own normal needs, while frame_at takes the reversal out again.
  Point3 c;
  curve_->evaluate(s, &c, d1, nullptr, 0, 0);
  Param2 uv;
  // The parameter curve's point at s starts the base surface's search near the right place;
  // without a parameter curve the search has no seed.
  const Param2 *guess = param_curve_ != nullptr ? param_curve_->uv_at(&uv, s) : nullptr;
  surface_->normal_at_point(normal, &c, guess);
}

void NormalRuledSurfaceDef::frame_at(double s, bool second, Frame &f) const {
  curve_->evaluate(s, &f.c, &f.d1, second ? &f.d2 : nullptr, 0, 0);
  f.speed = vec3_length(f.d1);
  Param2 uv;
  const Param2 *guess = param_curve_ != nullptr ? param_curve_->uv_at(&uv, s) : nullptr;
  surface_->normal_at_point(&f.normal, &f.c, guess);
  // reverse() turns the base surface and flipped_ together, so negating the normal of a reversed
  // base gives back the direction before the reversal. The rulings therefore keep their direction
  // and each point its (u, v).
  const double sense = flipped_ != 0 ? -1.0 : 1.0;
  if (flipped_ != 0) f.normal = UnitVector3::from_unit_components(-f.normal.x, -f.normal.y, -f.normal.z);
  f.e = 0.0;
  f.dn = Vector3(0.0, 0.0, 0.0);
  // The curvature query below is needed only for derivatives that involve the change of the
  // normal, so callers wanting points or rulings stop here.
  if (!second) return;
  UnitVector3 dir1, dir2;
  double k1 = 0.0, k2 = 0.0;
  surface_->curvatures_at_point(&f.c, &dir1, &k1, &dir2, &k2, guess);
  Vector3 a, b;
  // The normal's change along C' is the sum of its parts in the two principal directions, each the
  // component of C' times the curvature. Reversing the base changes the sign of its curvatures,
  // which sense undoes to match f.normal.
  vec3_scale(a, vec3_dot(f.d1, dir1) * k1 * sense, dir1);
  vec3_scale(b, vec3_dot(f.d1, dir2) * k2 * sense, dir2);
  vec3_add(f.dn, a, b);
  // The derivative of |C'| is C' . C'' / |C'|: for C' = (3, 4, 0) and C'' = (1, 0, 0) it is 3 / 5
  // = 0.6. Where the curve stands still it is taken as 0 to avoid the division.
  f.e = f.speed > 0.0 ? vec3_dot(f.d1, f.d2) / f.speed : 0.0;
}

double NormalRuledSurfaceDef::curve_param_of(const Point3 *p, const Param2 *guess) const {
  // Only the u of the guess matters, since u is the curve's own parameter; without a guess the
  // curve gets null, not a hint of 0.
  const double hint = guess != nullptr ? guess->u : 0.0;
  return curve_->param_of_point(p, guess != nullptr ? &hint : nullptr);
}

// --- SurfaceDef operations ---------------------------------------------------------------------

SurfaceDef *NormalRuledSurfaceDef::transform(const Transform *t) {
  if (curve_ != nullptr) curve_->transform(t);
  if (surface_ != nullptr) surface_->transform(t);
  if (param_curve_ != nullptr) param_curve_->transform(t);
  // The cross product of two mirrored vectors is the mirror image turned round, so C' x N would
  // change sides under a reflection. The reversal puts it back, and frame_at still finds the same
  // rulings.
  if (t != nullptr && t->reflection != 0) reverse();
  return this;
}

// Both changes must go together. The reversed base turns the C' x N of normal_at_point round,
// while flipped_ lets frame_at cancel the reversal, so the points stay and only the wall's normal
// changes side.
SurfaceDef *NormalRuledSurfaceDef::reverse() {
  if (surface_ != nullptr) surface_->reverse();
  flipped_ ^= 1;
  return this;
}

// The box is that of the curve alone, in step with the v range [0, 0]; the rulings' extent is not
// in it.
Box3 *NormalRuledSurfaceDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  return curve_->box_within(out, limit, t);
}

Box3 *NormalRuledSurfaceDef::box_over(Box3 *out, const ParamBox *region,
                                      const Transform *t) const {
  // Only the u interval of the region counts; its v interval is ignored.
  return curve_->box_over(out, region != nullptr ? &region->u : nullptr, t);
}

NormalCone *NormalRuledSurfaceDef::normal_cone(NormalCone *out, const ParamBox *, int,
                                               const Transform *) const {
  surface_eval_count_step("NormalRuledSurfaceDef::normal_cone");
  // No narrower cone is known: every direction, halved along the curve.
  out->axis = UnitVector3::from_unit_components(1.0, 0.0, 0.0);
  out->half_angle = SURFACE_DEFAULT_CONE_ANGLE;
  out->split_direction = 1;
  out->tag = 0;
  out->reserved = 0;
  return out;
}

UnitVector3 *NormalRuledSurfaceDef::normal_at_point(UnitVector3 *out, const Point3 *p,
                                                    const Param2 *guess) const {
  surface_eval_count_step("NormalRuledSurfaceDef::normal_at_point");
  Vector3 d1, across;
  UnitVector3 base;
  base_normal_at(curve_param_of(p, guess), &d1, &base);
  // At v = 0 the partial derivatives are C' and |C'| N, so their normal is along C' x N. With C'
  // along x and N along z it is (0, -1, 0), and after reverse(), with N along -z, (0, 1, 0).
  return &out->assign_normalised(vec3_cross(across, d1, base));
}

void NormalRuledSurfaceDef::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                                UnitVector3 *dir2, double *k2,
                                                const Param2 *guess) const {
  surface_eval_count_step("NormalRuledSurfaceDef::curvatures_at_point");
  Param2 uv;
  // The parameter found has v = 0, so the curvatures are those on the curve, even for a point
  // further along a ruling.
  param_of_point(&uv, p, guess);
  curvatures_at_param(&uv, dir1, k1, dir2, k2);
}

void NormalRuledSurfaceDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                                          CurvatureRecord *curvature, const Param2 *guess,
                                          Param2 *param) const {
  surface_eval_count_step("NormalRuledSurfaceDef::project_point");
  // The projection goes to the curve, not along the rulings: the foot is a curve point and the
  // parameter (s, 0). Each output may be null and is then skipped.
  const double s = curve_param_of(p, guess);
  if (foot != nullptr) curve_->point_at(foot, s, 0, 0);
  if (normal != nullptr) {
    Vector3 d1, across;
    UnitVector3 base;
    base_normal_at(s, &d1, &base);
    normal->assign_normalised(vec3_cross(across, d1, base));
  }
  const Param2 on_curve(s, 0.0);
  if (curvature != nullptr) curvature_record_at_param(curvature, &on_curve);
  if (param != nullptr) *param = on_curve;
}

Param2 *NormalRuledSurfaceDef::param_of_point(Param2 *out, const Point3 *p,
                                              const Param2 *guess) const {
  surface_eval_count_step("NormalRuledSurfaceDef::param_of_point");
  project_point(p, nullptr, nullptr, nullptr, guess, out);
  return out;
}

ParamVec2 *NormalRuledSurfaceDef::param_vector(ParamVec2 *out, const Vector3 *v,
                                               const Param2 *at) const {
  surface_eval_count_step("NormalRuledSurfaceDef::param_vector");
  Vector3 d1;
  UnitVector3 base;
  base_normal_at(at->u, &d1, &base);
  const double speed_sq = vec3_dot(d1, d1);
  // Solves v = du C' + dv |C'| N for a base frame on the curve; at->v is not used. With |C'| = 2,
  // the vector 2 C' + 3 N gives du = 8 / 4 = 2 and dv = 3 / 2 = 1.5.
  const double across = vec3_dot(*v, base) / std::sqrt(speed_sq);
  *out = ParamVec2(vec3_dot(*v, d1) / speed_sq, flipped_ != 0 ? -across : across);
  return out;
}

void NormalRuledSurfaceDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1,
                                     Vector3 *d2) const {
  surface_eval_count_step("NormalRuledSurfaceDef::evaluate");
  const double t = uv->v;
  // The first derivative needs the change of the normal only off the curve. Within the tolerance
  // of v = 0 that term is left out, and the curvature query with it.
  const bool second = d2 != nullptr || (d1 != nullptr && std::fabs(t) > g_direction_tolerance);
  Frame f;
  frame_at(uv->u, second, f);
  Vector3 sv, step;
  // A step of 1 in v moves |C'| along the normal, so on the curve both first derivatives have the
  // same length: with |C'| = 2, v = 0.5 lies at distance 1.
  vec3_scale(sv, f.speed, f.normal);
  if (point != nullptr) point3_add_vec(*point, f.c, vec3_scale(step, t, sv));
  // Suv = e N + |C'| dN, also the rate at which Su changes with t.
  Vector3 suv, scaled_dn;
  // Two scratch vectors are needed because both products are alive in the one sum; elsewhere step
  // can be reused, its value being consumed at once.
  vec3_add(suv, vec3_scale(step, f.e, f.normal), vec3_scale(scaled_dn, f.speed, f.dn));
  if (d1 != nullptr) {
    // When the second-order part was not requested, e and dn are zero, so suv is zero and this
    // reduces to C'.
    vec3_add(d1[0], f.d1, vec3_scale(step, t, suv));
    d1[1] = sv;
  }
  if (d2 != nullptr) {
    vec3_add(d2[0], f.d2, vec3_scale(step, t * f.e, f.dn));
    d2[1] = suv;
    // The rulings are straight and evenly parametrised, so nothing changes at second order along
    // v.
    d2[2] = Vector3(0.0, 0.0, 0.0);
  }
}

int NormalRuledSurfaceDef::is_periodic_u() const { return curve_->is_periodic(); }
int NormalRuledSurfaceDef::is_closed_u() const { return curve_->is_closed(); }
double NormalRuledSurfaceDef::period_u() const { return curve_->period(); }

ParamBox *NormalRuledSurfaceDef::param_box(ParamBox *out, const Box3 *limit) const {
  Interval u;
  curve_->param_range(&u, limit);
  out->u = u;
  // The v interval is the single value 0: the surface reports just the curve as its extent,
  // although evaluate accepts other values of v.
  out->v = Interval(0.0, 0.0);
  return out;
}

Interval *NormalRuledSurfaceDef::u_range(Interval *out, const Box3 *limit) const {
  return curve_->param_range(out, limit);
}

Interval *NormalRuledSurfaceDef::v_range(Interval *out, const Box3 *) const {
  *out = Interval(0.0, 0.0);
  return out;
}

CurveDef *NormalRuledSurfaceDef::iso_curve_at_v(double v) const {
  // Only at exactly v = 0 is the ring the stored curve, and the caller gets its own clone. Even a
  // tiny offset such as 1e-12 gives null.
  return v == 0.0 && curve_ != nullptr ? curve_->clone() : nullptr;
}

CurveDef *NormalRuledSurfaceDef::iso_curve_at_u(double u) const {
  Frame f;
  frame_at(u, false, f);
  // Root, unit direction and |C'| are the three parts of P(u, v) in evaluate. The direction has
  // the reversal taken out, so the ruling is the same before and after reverse().
  return new LineDef(&f.c, &f.normal, f.speed);
}

int NormalRuledSurfaceDef::contains_point(const Point3 *p, double tol, const Param2 *guess,
                                          Param2 *param) const {
  surface_eval_count_step("NormalRuledSurfaceDef::contains_point");
  const double hint = guess != nullptr ? guess->u : 0.0;
  double s = 0.0;
  // Tests the curve only: a point on a ruling but further than the tolerance from the curve is not
  // contained, and param is then left untouched.
  if (curve_->contains_point(p, surface_contains_tolerance(tol), guess != nullptr ? &hint : nullptr,
                             &s) == 0)
    return 0;
  if (param != nullptr) {
    const Param2 on_curve(s, 0.0);
    // The parameter just found seeds the projection, so it starts at the same place on the curve,
    // which matters where the curve passes close to itself.
    param_of_point(param, p, &on_curve);
  }
  return 1;
}

void NormalRuledSurfaceDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  // Each level of nesting adds one mark: with the label "wall" the parts print under "wall>", and
  // the parts of a base that is itself such a surface under "wall>>".
  const std::string part = std::string(label != nullptr ? label : "") + LABEL_SUFFIX;
  std::fprintf(stream, "%s normal-ruled surface\n", label != nullptr ? label : "");
  if (curve_ != nullptr) curve_->debug_print(part.c_str(), stream);
  std::fprintf(stream, "%s base surface\n", part.c_str());
  if (surface_ != nullptr) surface_->debug_print(part.c_str(), stream);
  if (param_curve_ != nullptr) {
    std::fprintf(stream, "%s parameter curve\n", part.c_str());
    param_curve_ref_debug_print(param_curve_, part.c_str(), stream);
  }
  if (flipped_ != 0) std::fprintf(stream, "%s flipped\n", part.c_str());
}

// --- saved record and journal form -------------------------------------------------------------

void NormalRuledSurfaceDef::save() const {
  surface_def_save_tag(NORMAL_RULED_KIND_NAME, SURF_NORMAL_RULED);
  save_fields();
}

// The order must match restore_fields item by item. Without a parameter curve a 0, the null spline
// and 0.0 are still written, so the record keeps its layout.
void NormalRuledSurfaceDef::save_fields() const {
  curve_def_save(curve_);
  // The base is written as it stands, already reversed if flipped_ is set.
  surface_def_save(surface_);
  ms_write_int(param_curve_ != nullptr && param_curve_->is_reversed() ? 1 : 0);
  ParamCurveData::save(param_curve_ != nullptr ? param_curve_->spline() : nullptr);
  ms_write_double(param_curve_ != nullptr ? param_curve_->fit_tolerance() : 0.0);
  ms_line_break();
  ms_write_int(flipped_);
}

void NormalRuledSurfaceDef::restore_fields() {
  // The object may already hold parts, which the pointers read below would otherwise overwrite and
  // leak.
  release();
  curve_ = curve_def_restore();
  surface_ = surface_def_restore();
  const int reversed = ms_read_int();
  ParamCurveData *spline = ParamCurveData::restore();
  const double tolerance = ms_read_double();
  surface_def_require_finite(&tolerance, 1);
  // A record saved without a parameter curve holds the null spline.
  if (spline != nullptr) {
    // The base surface must be read before this point, as the parameter curve is built on it. The
    // saved flag is applied by a reversal after construction.
    param_curve_ = new ParamCurveDef(spline, tolerance, surface_);
    if (reversed != 0) param_curve_->reverse();
  }
  // Set directly rather than through reverse(), which would turn the saved base a second time. It
  // is brought to 0 or 1 because reverse() toggles the lowest bit: a 2 would become 3 and still
  // count as flipped.
  flipped_ = ms_read_int() != 0 ? 1 : 0;
}

// Writes the kind name and then the same values in the same order as save_fields; restore_text
// starts after the name.
TextWriter *NormalRuledSurfaceDef::journal_write(TextWriter *writer) const {
  surface_def_journal_write_name(writer, NORMAL_RULED_KIND_NAME);
  curve_def_journal_write(writer, curve_);
  surface_def_journal_write(writer, surface_);
  definition_journal_int(writer, param_curve_ != nullptr && param_curve_->is_reversed() ? 1 : 0);
  ParamCurveData::journal_write(writer, param_curve_ != nullptr ? param_curve_->spline() : nullptr);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  definition_journal_double(writer, param_curve_ != nullptr ? param_curve_->fit_tolerance() : 0.0);
  return definition_journal_int(writer, flipped_);
}

SurfaceDef *NormalRuledSurfaceDef::restore_text(TextReader *reader) {
  // Holding the new object here frees it and the parts read so far if a read raises an error.
  std::unique_ptr<NormalRuledSurfaceDef> def(new NormalRuledSurfaceDef);
  curve_def_restore_named(reader, &def->curve_);
  surface_def_restore_text(reader, &def->surface_);
  int reversed = 0, flipped = 0;
  double tolerance = 0.0;
  ParamCurveData *spline = nullptr;
  text_read_int(reader, &reversed);
  ParamCurveData::journal_read(reader, &spline);
  text_read_double(reader, &tolerance);
  text_read_int(reader, &flipped);
  const double read[1] = {tolerance};
  // Checked after all reads and before the tolerance is used to build the parameter curve.
  surface_def_require_read(reader, read, 1);
  if (spline != nullptr) {
    def->param_curve_ = new ParamCurveDef(spline, tolerance, def->surface_);
    if (reversed != 0) def->param_curve_->reverse();
  }
  def->flipped_ = flipped != 0 ? 1 : 0;
  // Ownership passes to the caller.
  return def.release();
}

namespace {

// Constructed during static initialisation, it ties the kind number and name to the class's two
// readers, restore_text for the text form and restore_fields for the saved record.
SurfaceKindNode g_normal_ruled_kind_node(SURF_NORMAL_RULED, NORMAL_RULED_KIND_NAME,
                                         &NormalRuledSurfaceDef::restore_text,
                                         &surface_def_restore_fields_of<NormalRuledSurfaceDef>);

}  // namespace
