/*
 * Answers point and parameter queries for a surface held as a spline with a fit tolerance. Point
 * queries first find a parameter and then use the parameter queries, which rest on evaluate. The
 * fit tolerance decides how far the spline is relied on: at zero its own inversion and point test
 * are final, otherwise they only give a start or a first filter and project_point refines the
 * result. Each object owns its spline, so splitting, appending and restoring have to hand the
 * pointer over or destroy it exactly once.
 */
#include "geometry/spline/spline_surface_impl.h"

#include <cmath>
#include <cstring>

#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/surfaces/spline_surface_data.h"
#include "spline/surfaces/spline_surface_record.h"

TraceOption trace_spline_surfaces("spline_surfaces");
NamedOption opt_spline_surface_brief_print("spline_surface_brief_print", 1);
const char *const SPLINE_SURFACE_CLASS_SUFFIX = "Surface";

namespace {

// Below this multiple of max(E, G)^2 the metric determinant E G - F^2 is taken as zero: Su and
// Sv are parallel within rounding, or one of them is vanishingly short beside the other (a pole).
constexpr double SPLINE_SURFACE_DEGENERATE_METRIC = 1.0e-14;

// The solution (du, dv) of the tangential equations [E F; F G] (du, dv) = (a, b). Where the
// metric is degenerate, the component along the longer derivative alone (zero when both vanish),
// so that a pole or a parallel pair gives a finite answer.
ParamVec2 tangent_solve(double e, double f, double g, double a, double b) {
  // Cramer's rule on the symmetric 2 by 2 system. With e = 4, f = 0, g = 1, a = 2 and b = 3 the
  // determinant is 4 and the answer is (0.5, 3).
  const double det = e * g - f * f;
  const double longest = e > g ? e : g;
  // Both sides grow with the fourth power of the derivatives' length, so the test does not depend
  // on the scale of the model. Two zero derivatives fail it as well, which keeps the division from
  // running on zero.
  if (det > SPLINE_SURFACE_DEGENERATE_METRIC * longest * longest)
    return ParamVec2((a * g - b * f) / det, (b * e - a * f) / det);
  // At a pole with e = 0, g = 4 and b = 2 the next line gives (0, 0.5). It can divide by g because
  // g is greater there than e, which is a squared length.
  if (e >= g) return e > 0.0 ? ParamVec2(a / e, 0.0) : ParamVec2(0.0, 0.0);
  return ParamVec2(0.0, b / g);
}

// Callers write to g_debug_file without testing it again, so the test for an open file has to stay
// in here.
bool tracing(unsigned level) { return trace_spline_surfaces.at(level) && g_debug_file != nullptr; }

}  // namespace

// The spline belongs to this object from here on and is destroyed with it, so two implementations
// must not hold the same pointer.
SplineSurfaceImpl::SplineSurfaceImpl(SplineSurfaceData *spline_, double fit_tolerance_)
    : spline(spline_), fit_tolerance(fit_tolerance_) {}

SplineSurfaceImpl::~SplineSurfaceImpl() { SplineSurfaceData::destroy(&spline); }

int SplineSurfaceImpl::equals(const SharedDef *other_def) const {
  if (other_def == nullptr || other_def->is_generic() != 0) return 0;
  // Equal class names are what allows the static_cast below, so this test has to stay ahead of it.
  if (std::strcmp(class_name(), other_def->class_name()) != 0) return 0;
  const SplineSurfaceImpl *other = static_cast<const SplineSurfaceImpl *>(other_def);
  // The fit tolerances must match exactly, while the splines are compared within a tolerance.
  if (fit_tolerance != other->fit_tolerance) return 0;
  return SplineSurfaceData::equals(spline, other->spline, SPLINE_SURFACE_DEFAULT_TOLERANCE) != 0
             ? 1
             : 0;
}

void SplineSurfaceImpl::debug_print(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s%s\n", label, class_name());
  debug_print_body(label, brief, stream);
}

void SplineSurfaceImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  debug_print_fields(label, brief, stream);
}

void SplineSurfaceImpl::transform(const Transform *t) {
  SplineSurfaceData::transform(spline, t);
  // The fit tolerance is a length and scales with the model: 0.01 under a scale of 2 becomes 0.02.
  // Zero stays zero, so an exact surface remains exact.
  if (t != nullptr) fit_tolerance *= t->scale;
}

void SplineSurfaceImpl::shift_u(double delta) { SplineSurfaceData::shift_u(delta, spline); }
void SplineSurfaceImpl::shift_v(double delta) { SplineSurfaceData::shift_v(delta, spline); }

void SplineSurfaceImpl::append_u(SplineSurfaceImpl *other) {
  spline = SplineSurfaceData::append_u(spline, other->spline);
  // The joined spline now belongs to this object; clearing the pointer keeps the destructor of
  // other from destroying it a second time.
  other->spline = nullptr;
}

void SplineSurfaceImpl::append_v(SplineSurfaceImpl *other) {
  spline = SplineSurfaceData::append_v(spline, other->spline);
  other->spline = nullptr;
}

UnitVector3 *SplineSurfaceImpl::normal_at_point(UnitVector3 *out, const Point3 *p,
                                                const Param2 *guess) const {
  Param2 uv;
  param_of_point(&uv, p, guess);
  return normal_at_param(out, &uv);
}

void SplineSurfaceImpl::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                            UnitVector3 *dir2, double *k2,
                                            const Param2 *guess) const {
  Param2 uv;
  param_of_point(&uv, p, guess);
  curvatures_at_param(&uv, dir1, k1, dir2, k2);
}

double SplineSurfaceImpl::curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                                    const Param2 *guess) const {
  UnitVector3 dir1, dir2;
  double k1 = 0.0, k2 = 0.0;
  curvatures_at_point(p, &dir1, &k1, &dir2, &k2, guess);
  return surface_curvature_across(*d, dir1, k1, dir2, k2);
}

// Finds the foot in one of three ways. A guess that already lies on the normal line through p is
// taken as it stands; with fit tolerance zero the spline's inversion is final; otherwise Newton
// steps on the squared distance run until p lies on the normal line at the iterate. They start
// from the guess when its error is below the fit tolerance, and from the inversion otherwise. Each
// output may be null.
void SplineSurfaceImpl::project_point(const Point3 *p, Point3 *foot_out, UnitVector3 *normal_out,
                                      CurvatureRecord *curvature_out, const Param2 *guess,
                                      Param2 *param_out) const {
  const double tol = g_resolution * SPLINE_SURFACE_CLOSENESS_FACTOR;
  if (tracing(SPLINE_SURFACE_TRACE_FOOT))
    std::fprintf(g_debug_file, "spline surface foot of (%.14g, %.14g, %.14g)\n", p->x, p->y, p->z);
  double guess_error = 0.0;  // set when above zero
  Param2 uv(0.0, 0.0);
  Point3 q;
  UnitVector3 n;
  Vector3 d1[2], d2[3];
  Vector3 cross;
  bool refine = true;
  bool from_guess = false;
  if (guess != nullptr && fit_tolerance != 0.0) {
    uv = *guess;
    evaluate(&uv, &q, d1, nullptr);
    vec3_normalise(n, vec3_cross(cross, d1[0], d1[1]));
    Vector3 d;
    point3_diff(d, *p, q);
    // The length of n x d is the distance of p from the normal line at q, whatever its height
    // above the surface. With n = (0, 0, 1) and d = (3, 4, 12) it is 5.
    const double e = vec3_length(unit3_cross_vec(cross, n, d));
    if (e < tol) {
      refine = false;
    } else {
      guess_error = e;
      // The spline is itself only accurate to the fit tolerance, so inverting it would not promise
      // a better start than this guess.
      from_guess = fit_tolerance > e;
    }
  }
  if (refine && !from_guess) {
    SplineSurfaceData::invert_point(*p, spline, &q, &n, guess, &uv);
    // Without a fit error the spline is the surface, so q, n and uv from the inversion are the
    // answer and no steps are needed.
    if (fit_tolerance == 0.0) {
      if (curvature_out != nullptr)
        SplineSurfaceData::curvatures(uv, spline, &curvature_out->dir1, &curvature_out->k1,
                                      &curvature_out->dir2, &curvature_out->k2);
      if (tracing(SPLINE_SURFACE_TRACE_FOOT))
        std::fprintf(g_debug_file, "spline surface foot at (%.14g, %.14g) on the spline\n", uv.u,
                     uv.v);
      if (foot_out != nullptr) *foot_out = q;
      if (normal_out != nullptr) *normal_out = n;
      if (param_out != nullptr) *param_out = uv;
      return;
    }
  }
  if (refine) {
    Interval u_range, v_range;
    SplineSurfaceData::u_range(u_range, spline);
    SplineSurfaceData::v_range(v_range, spline);
    const bool periodic_u = SplineSurfaceData::periodic_u(spline) != 0;
    const bool periodic_v = SplineSurfaceData::periodic_v(spline) != 0;
    // The iterate nearest its normal line so far: an iteration that does not settle may wander
    // off from a better point than its last.
    double best_error = -1.0;
    Param2 best_uv = uv;
    Point3 best_q;
    UnitVector3 best_n;
    bool converged = false;
    int step = 0;
    for (; step < SPLINE_SURFACE_FOOT_ITERATIONS; ++step) {
      evaluate(&uv, &q, d1, d2);
      if (tracing(SPLINE_SURFACE_TRACE_STEPS))
        std::fprintf(g_debug_file, "  at (%.14g, %.14g): (%.14g, %.14g, %.14g)\n", uv.u, uv.v, q.x,
                     q.y, q.z);
      Vector3 d;
      point3_diff(d, *p, q);
      vec3_normalise(n, vec3_cross(cross, d1[0], d1[1]));
      const double e = vec3_length(unit3_cross_vec(cross, n, d));
      if (best_error < 0.0 || e < best_error) {
        best_error = e;
        best_uv = uv;
        best_q = q;
        best_n = n;
      }
      if (e < tol) {
        converged = true;
        break;
      }
      // Runs once, on the first iterate: if the inversion starts further off than the guess did,
      // the search goes back to the guess. With errors of 0.8 and 0.5 it restarts; a search that
      // began at the guess sees equal errors and goes on. A positive guess_error also implies that
      // guess is not null.
      if (guess_error > 0.0) {
        const bool spline_start_worse = e > guess_error;
        guess_error = 0.0;
        if (spline_start_worse) {
          uv = *guess;
          continue;
        }
      }
      const Vector3 &su = d1[0], &sv = d1[1];
      const double e1 = vec3_dot(su, su), f1 = vec3_dot(su, sv), g1 = vec3_dot(sv, sv);
      const double a = vec3_dot(d, su), b = vec3_dot(d, sv);
      // The step in the tangent plane, which ignores the curvature of the surface. It stays in use
      // when the Newton step below is rejected.
      ParamVec2 delta = tangent_solve(e1, f1, g1, a, b);
      // Second derivatives of half the squared distance from p: Su.Su - d.Suu and its mixed and v
      // counterparts. Where the surface is flat the d2 terms vanish and the Newton step equals the
      // tangent step.
      const double h11 = e1 - vec3_dot(d, d2[0]);
      const double h12 = f1 - vec3_dot(d, d2[1]);
      const double h22 = g1 - vec3_dot(d, d2[2]);
      const double k = h11 * h22 - h12 * h12;
      // A determinant near zero would make the step huge, and a negative one belongs to a saddle
      // of the distance, so in both cases the tangent step is kept.
      if (k > g_direction_tolerance) delta = ParamVec2((a * h22 - b * h12) / k, (b * h11 - a * h12) / k);
      if (tracing(SPLINE_SURFACE_TRACE_STEPS))
        std::fprintf(g_debug_file, "  step (%.14g, %.14g)\n", delta.du, delta.dv);
      Param2 next(uv.u + delta.du, uv.v + delta.dv);
      bool stuck_u = false, stuck_v = false;
      // Clamps a step to the range and reports stuck only if the iterate was already at that end.
      // On 0 to 1, a step from 0.9 to 1.2 stops at 1 and is not stuck; the next one from 1 to 1.1
      // is.
      auto limit = [](double &value, double current, const Interval &range, bool &stuck) {
        if (value < range.low) {
          stuck = current == range.low;
          value = range.low;
        } else if (value > range.high) {
          stuck = current == range.high;
          value = range.high;
        }
      };
      // A periodic direction is not clamped, so the iterate may run past the base range there.
      if (!periodic_u) limit(next.u, uv.u, u_range, stuck_u);
      if (!periodic_v) limit(next.v, uv.v, v_range, stuck_v);
      // At a corner with both steps pointing outwards there is nowhere left to go.
      if (stuck_u && stuck_v) break;
      if (stuck_u) {
        // Slide along the boundary curve of constant u.
        const double along = g1 > 0.0 ? b / std::sqrt(g1) : 0.0;
        if (std::fabs(along) < tol) break;
        next.u = uv.u;
        next.v = uv.v + b / g1;
        if (!periodic_v) next.v = std::fmin(std::fmax(next.v, v_range.low), v_range.high);
      } else if (stuck_v) {
        // The same slide along the boundary curve of constant v, with Su and a in place of Sv and
        // b.
        const double along = e1 > 0.0 ? a / std::sqrt(e1) : 0.0;
        if (std::fabs(along) < tol) break;
        next.v = uv.v;
        next.u = uv.u + a / e1;
        if (!periodic_u) next.u = std::fmin(std::fmax(next.u, u_range.low), u_range.high);
      }
      uv = next;
    }
    // Stops at a boundary or a corner arrive here too, not only searches that ran out of steps.
    // Parameter, point and normal are put back together so that they belong to the same iterate.
    if (!converged) {
      if (tracing(SPLINE_SURFACE_TRACE_FOOT))
        std::fprintf(g_debug_file,
                     "spline surface foot: no convergence after %d steps; best off its normal line "
                     "by %.3g\n",
                     step, best_error);
      uv = best_uv;
      q = best_q;
      n = best_n;
    }
  }
  if (tracing(SPLINE_SURFACE_TRACE_FOOT))
    std::fprintf(g_debug_file, "spline surface foot at (%.14g, %.14g): (%.14g, %.14g, %.14g)\n",
                 uv.u, uv.v, q.x, q.y, q.z);
  if (foot_out != nullptr) *foot_out = q;
  if (normal_out != nullptr) *normal_out = n;
  if (curvature_out != nullptr)
    curvatures_at_point(&q, &curvature_out->dir1, &curvature_out->k1, &curvature_out->dir2,
                        &curvature_out->k2, &uv);
  if (param_out != nullptr) *param_out = uv;
}

// Finds du and dv such that du Su + dv Sv is the part of v in the tangent plane; the normal part
// drops out of the dot products. With Su = (2, 0, 0), Sv = (0, 1, 0) and v = (4, 3, 7) the result
// is (2, 3).
ParamVec2 *SplineSurfaceImpl::param_vector(ParamVec2 *out, const Vector3 *v,
                                           const Param2 *at) const {
  Vector3 d1[2];
  evaluate(at, nullptr, d1, nullptr);
  *out = tangent_solve(vec3_dot(d1[0], d1[0]), vec3_dot(d1[0], d1[1]), vec3_dot(d1[1], d1[1]),
                       vec3_dot(*v, d1[0]), vec3_dot(*v, d1[1]));
  return out;
}

Point3 *SplineSurfaceImpl::point_at_param(Point3 *out, const Param2 *uv) const {
  evaluate(uv, out, nullptr, nullptr);
  return out;
}

UnitVector3 *SplineSurfaceImpl::normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  Vector3 d1[2], cross;
  evaluate(uv, nullptr, d1, nullptr);
  vec3_cross(cross, d1[0], d1[1]);
  // Normalising so short a cross product would turn rounding noise into a direction. The default
  // vector returned instead is the null normal that SplineSurfaceDef::safe_normal_at_point looks
  // for.
  if (vec3_length(cross) < g_direction_tolerance) return &(*out = UnitVector3());
  return &vec3_normalise(*out, cross);
}

void SplineSurfaceImpl::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                            UnitVector3 *dir2, double *k2) const {
  Vector3 d1[2], d2[3];
  evaluate(uv, nullptr, d1, d2);
  UnitVector3 e1, e2;
  double c1 = 0.0, c2 = 0.0;
  // The results go into locals first, so that the caller can pass null for the ones it does not
  // need.
  surface_principal_curvatures(d1, d2, &e1, &c1, &e2, &c2);
  if (dir1 != nullptr) *dir1 = e1;
  if (k1 != nullptr) *k1 = c1;
  if (dir2 != nullptr) *dir2 = e2;
  if (k2 != nullptr) *k2 = c2;
}

double SplineSurfaceImpl::curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const {
  UnitVector3 dir1, dir2;
  double k1 = 0.0, k2 = 0.0;
  curvatures_at_param(uv, &dir1, &k1, &dir2, &k2);
  return surface_curvature_across(*d, dir1, k1, dir2, k2);
}

int SplineSurfaceImpl::contains_point(const Point3 *p, double tol, const Param2 *guess,
                                      Param2 *param) const {
  Param2 uv;
  // The surface may lie off its spline by the fit tolerance, so this first test is widened; with
  // tol alone it could turn away points that are on the surface. Its parameter then serves as the
  // guess for the projection.
  if (SplineSurfaceData::point_on_surface(*p, fit_tolerance * SPLINE_SURFACE_POINT_TEST_WIDENING + tol,
                                          spline, guess, &uv) == 0)
    return 0;
  if (fit_tolerance == 0.0) {
    if (param != nullptr) *param = uv;
    return 1;
  }
  Point3 foot;
  // param is filled by the projection, so it can be set even when the distance test below answers
  // 0.
  project_point(p, &foot, nullptr, nullptr, &uv, param);
  Vector3 d;
  return vec3_length(point3_diff(d, *p, foot)) < tol ? 1 : 0;
}

Box3 *SplineSurfaceImpl::box(Box3 *out) const {
  SplineSurfaceData::box(*out, spline);
  if (fit_tolerance == 0.0) return out;
  Interval *axes[3] = {&out->x, &out->y, &out->z};
  for (Interval *axis : axes) {
    // Widening an empty interval could make it look like a real one: low 1 and high 0 widened by 1
    // would become 0 to 1.
    if (axis->is_empty()) continue;
    // The surface can reach past its spline by the fit tolerance: 0 to 10 with a tolerance of 0.1
    // becomes -0.1 to 10.1.
    axis->low -= fit_tolerance;
    axis->high += fit_tolerance;
  }
  return out;
}

NormalCone *SplineSurfaceImpl::normal_cone(NormalCone *out, int tag) const {
  UnitVector3 axis;
  double half_angle = SURFACE_DEFAULT_CONE_ANGLE;
  int split = 0;
  SplineSurfaceData::normal_cone(spline, tag, &axis, &half_angle, &split);
  out->axis = axis;
  out->half_angle = half_angle;
  out->split_direction = split == 1 || split == 2 ? split : 0;
  out->tag = tag;
  out->reserved = 0;
  return out;
}

namespace {

// The base split in one direction; split is SplineSurfaceData::split_u or split_v.
int split_into(SplineSurfaceImpl *self, double t, SplineSurfaceImpl *other,
               SplineSurfaceImplPair *pair,
               SplineSurfaceData *(*split)(SplineSurfaceData **, double)) {
  SplineSurfaceData *before = split(&self->spline, t);
  if (before == nullptr) {
    *pair = SplineSurfaceImplPair{nullptr, self};
    return 0;
  }
  if (self->spline == nullptr) {
    // Everything lay before t and was moved out of self, so it is put back.
    self->spline = before;
    *pair = SplineSurfaceImplPair{self, nullptr};
    return 0;
  }
  // other may already hold a spline, which would leak if its pointer were simply overwritten.
  SplineSurfaceData::destroy(&other->spline);
  other->spline = self->spline;
  other->fit_tolerance = self->fit_tolerance;
  self->spline = before;
  *pair = SplineSurfaceImplPair{self, other};
  return 1;
}

}  // namespace

int SplineSurfaceImpl::split_u_into(double u, SplineSurfaceImpl *other,
                                    SplineSurfaceImplPair *pair) {
  return split_into(this, u, other, pair, &SplineSurfaceData::split_u);
}

int SplineSurfaceImpl::split_v_into(double v, SplineSurfaceImpl *other,
                                    SplineSurfaceImplPair *pair) {
  return split_into(this, v, other, pair, &SplineSurfaceData::split_v);
}

void SplineSurfaceImpl::save_fields() const {
  SplineSurfaceData::save(spline);
  // The older form has no field for the fit tolerance; restore_fields sets the default when it
  // reads such a record.
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) ms_write_double(fit_tolerance);
  ms_line_break();
}

void SplineSurfaceImpl::restore_fields() {
  // The spline held so far is destroyed first, because the pointer is about to be replaced.
  SplineSurfaceData::destroy(&spline);
  spline = SplineSurfaceData::restore();
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    fit_tolerance = ms_read_double();
    surface_def_require_finite(&fit_tolerance, 1);
  } else {
    fit_tolerance = SPLINE_SURFACE_DEFAULT_TOLERANCE;
  }
}

// journal_read_fields takes the spline and the tolerance in this same order, so the two must
// change together.
TextWriter *SplineSurfaceImpl::journal_write_fields(TextWriter *writer) const {
  journal_write_spline_surface(spline, writer);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return text_write_double(writer, fit_tolerance);
}

void SplineSurfaceImpl::journal_read_fields(TextReader *reader) {
  SplineSurfaceData::destroy(&spline);
  spline = journal_read_spline_surface(reader);
  text_read_double(reader, &fit_tolerance);
  surface_def_require_read(reader, &fit_tolerance, 1);
}

void SplineSurfaceImpl::debug_print_fields(const char *label, int, FILE *stream) const {
  if (stream == nullptr) return;
  char label2[256];
  // The spline's own lines get the label with a dot added, so they show as parts of this surface.
  // snprintf cuts the text to 255 characters, while the tolerance line below prints the label in
  // full.
  std::snprintf(label2, sizeof label2, "%s.", label);
  SplineSurfaceData::debug_print(spline, label2, stream);
  std::fprintf(stream, "%sfit tolerance ", label);
  debug_print_double(fit_tolerance, stream);
  std::fprintf(stream, "\n");
}
