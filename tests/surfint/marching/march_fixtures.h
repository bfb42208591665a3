#pragma once
// Synthetic marching problems whose line crossings are closed forms: a curve given in the
// parameter plane of one surface (a flat unit square, or the unit cylinder about z over
// [-pi, pi] x [0, 1], periodic, closed or open in u), crossed with the lines of constant u and v;
// or, on two sides, the same curve seen also in the parameters of the square turned a quarter
// (the point (u, v) of the first is (1 - v, u) of the second), crossed with the lines of both.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/curve_fitter.h"
#include "geometry/spline/exact_spline_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/intersection_point.h"
#include "surfint/marching/march_problem.h"
#include "surfint/marching/surface_marcher.h"

namespace march_fixtures {

constexpr double PI = 3.14159265358979323846;

enum class Sheet { SQUARE, CYLINDER, TURNED_SQUARE };

// The turned square's parameters of the square's (u, v), and back.
inline Param2 turned_params(const Param2 &uv) { return Param2(1 - uv.v, uv.u); }
inline Param2 square_params(const Param2 &pq) { return Param2(pq.v, 1 - pq.u); }

// The marched surface. It answers as a parametric patch, so that the parameters of every chain
// point reach make_curve.
class TestSurface final : public SurfaceDef {
 public:
  TestSurface(Sheet sheet_, int closed_u_, int periodic_u_) : sheet(sheet_), closed(closed_u_), periodic(periodic_u_) {
    box = sheet != Sheet::CYLINDER ? ParamBox(Interval(0, 1), Interval(0, 1)) : ParamBox(Interval(-PI, PI), Interval(0, 1));
  }
  SurfaceDef *clone() const override { return new TestSurface(*this); }
  SurfaceDef *transform(const Transform *) override { return this; }
  SurfaceDef *reverse() override { return this; }
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *, const Param2 *) const override { return out; }
  void curvatures_at_point(const Point3 *, UnitVector3 *, double *, UnitVector3 *, double *,
                           const Param2 *) const override {}
  void project_point(const Point3 *, Point3 *, UnitVector3 *, CurvatureRecord *, const Param2 *,
                     Param2 *) const override {}
  int contains_point(const Point3 *, double, const Param2 *, Param2 *) const override { return 0; }
  SurfaceKind kind() const override { return SURF_SPLINE; }
  const char *kind_name() const override { return "march_test"; }
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  void debug_print(const char *, FILE *) const override {}

  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *) const override {
    if (sheet == Sheet::SQUARE) {
      if (point != nullptr) *point = Point3(uv->u, uv->v, 0);
      if (d1 != nullptr) d1[0] = Vector3(1, 0, 0), d1[1] = Vector3(0, 1, 0);
      return;
    }
    if (sheet == Sheet::TURNED_SQUARE) {
      if (point != nullptr) *point = Point3(uv->v, 1 - uv->u, 0);
      if (d1 != nullptr) d1[0] = Vector3(0, -1, 0), d1[1] = Vector3(1, 0, 0);
      return;
    }
    if (point != nullptr) *point = Point3(std::cos(uv->u), std::sin(uv->u), uv->v);
    if (d1 != nullptr) d1[0] = Vector3(-std::sin(uv->u), std::cos(uv->u), 0), d1[1] = Vector3(0, 0, 1);
  }
  ParamBox *param_box(ParamBox *out, const Box3 *) const override { return &(*out = box); }
  int is_periodic_u() const override { return periodic; }
  int is_closed_u() const override { return closed; }
  double period_u() const override { return periodic ? 2 * PI : 0.0; }
  CurveDef *iso_curve_at_u(double u) const override {
    Point3 root;
    const Param2 uv(u, 0);
    evaluate(&uv, &root, nullptr, nullptr);
    const UnitVector3 along = sheet == Sheet::SQUARE ? g_y_axis : sheet == Sheet::CYLINDER ? g_z_axis : g_x_axis;
    return new LineDef(&root, &along, 1.0);
  }
  CurveDef *iso_curve_at_v(double v) const override {
    if (sheet == Sheet::SQUARE) {
      const Point3 root(0, v, 0);
      return new LineDef(&root, &g_x_axis, 1.0);
    }
    if (sheet == Sheet::TURNED_SQUARE) {
      const Point3 root(v, 1, 0);
      const UnitVector3 down(0, -1, 0);
      return new LineDef(&root, &down, 1.0);
    }
    const Point3 centre(0, 0, v);
    const Vector3 major(1, 0, 0);
    return new EllipseDef(&centre, &g_z_axis, &major, 1.0, 0.0);
  }

  Sheet sheet;
  int closed, periodic;
  ParamBox box;
};

// A curve of the parameter plane: where it meets the line u = c (its v values) and v = c (its u
// values), and its direction of travel at a point of it.
struct PlaneCurve {
  std::function<std::vector<double>(double)> at_u, at_v;
  std::function<ParamVec2(const Param2 &)> direction;
};

// The circle about (cu, cv) of radius r, anticlockwise.
inline PlaneCurve circle(double cu, double cv, double r) {
  auto roots = [r](double c, double centre, double other) {
    const double d = r * r - (c - centre) * (c - centre);
    if (d < 0) return std::vector<double>{};
    return std::vector<double>{other - std::sqrt(d), other + std::sqrt(d)};
  };
  return {[=](double c) { return roots(c, cu, cv); }, [=](double c) { return roots(c, cv, cu); },
          [=](const Param2 &p) { return ParamVec2(-(p.v - cv), p.u - cu); }};
}

// The line v = a u + b, towards increasing u.
inline PlaneCurve line(double a, double b) {
  return {[=](double c) { return std::vector<double>{a * c + b}; },
          [=](double c) { return std::vector<double>{(c - b) / a}; },
          [=](const Param2 &) { return ParamVec2(1, a); }};
}

// The angle moved by whole turns into [-pi, pi).
inline double wrap_angle(double w) { return w - 2 * PI * std::floor((w + PI) / (2 * PI)); }

// On the cylinder: the closed ring v = m + h cos (u - phase), towards increasing u.
inline PlaneCurve ring(double m, double h, double phase = 0) {
  return {[=](double c) { return std::vector<double>{m + h * std::cos(c - phase)}; },
          [=](double c) {
            const double k = (c - m) / h;
            if (std::fabs(k) > 1) return std::vector<double>{};
            return std::vector<double>{wrap_angle(phase - std::acos(k)), wrap_angle(phase + std::acos(k))};
          },
          [=](const Param2 &p) { return ParamVec2(1, -h * std::sin(p.u - phase)); }};
}

// On the cylinder: the helix v = (w - w0) / (w1 - w0) through the angles w of [w0, w1] (not a
// full turn), towards increasing w.
inline PlaneCurve helix(double w0, double w1) {
  const double k = 1 / (w1 - w0);
  return {[=](double c) {
            std::vector<double> v;
            for (int j = -2; j <= 2; ++j) {
              const double w = c + 2 * PI * j;
              if (w >= w0 && w <= w1) v.push_back(k * (w - w0));
            }
            return v;
          },
          [=](double c) {
            // The ends come back from 1 / k within rounding.
            const double w = std::clamp(w0 + c / k, w0, w1);
            if (c < 0 || c > 1) return std::vector<double>{};
            return std::vector<double>{wrap_angle(w)};
          },
          [=](const Param2 &) { return ParamVec2(1, k); }};
}

// Takes the chain's points as they are: the fit is an interpolating cubic through them.
class ChainFitter final : public CurveFitter {
 public:
  ChainFitter(int n, const Point3 *points, const UnitVector3 *tangents)
      : CurveFitter(n, points, nullptr, 1e-6, 0), directions(tangents, tangents + std::abs(n)) {
    set_samples(nullptr, points, directions.data());
  }
  int refine_sample(double, CurveFitSample *) override { return 1; }
  SplineCurveImpl *make_impl() override {
    return new ExactSplineCurveImpl(fitted_spline(), nullptr, nullptr, nullptr, nullptr);
  }

 private:
  std::vector<Vector3> directions;
};

// What make_curve was given.
struct Chain {
  int count;
  std::vector<Param2> params;
  std::vector<Param2> turned_params;  // on the second side, when it is present
};

// Tells when the end point it hangs on is freed.
struct FreedFlag final : EndPointAttachment {
  explicit FreedFlag(bool *flag_) : flag(flag_) {}
  ~FreedFlag() override { *flag = true; }
  bool *flag;
};

// The problem of one curve on the test surface, with an optional start point on it.
class CurveProblem : public MarchProblem {
 public:
  CurveProblem(const TestSurface *surface_, PlaneCurve curve_, const TestSurface *turned_ = nullptr)
      : MarchProblem(surface_, turned_, -1), surface(surface_), turned(turned_), curve(std::move(curve_)) {
    new SurfaceMarcher(this);
  }

  IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *) override {
    lines.push_back(Param2(line->direction, line->value));
    deepest_walk = std::max(deepest_walk, g_march_depth);
    const bool u_line = line->direction % 2 == 0;
    IntersectionPoint *list = nullptr;
    if (line->direction < 2) {
      for (double x : u_line ? curve.at_u(line->value) : curve.at_v(line->value)) {
        if (x < line->range.low || x > line->range.high) continue;
        const Param2 uv = u_line ? Param2(line->value, x) : Param2(x, line->value);
        list = hit(list, uv, x, turned_params(uv));
      }
      return list;
    }
    // A line of constant p of the turned square is one of constant v = 1 - p of the square, along
    // q = u; one of constant q is one of constant u = q, along p = 1 - v.
    for (double y : u_line ? curve.at_v(1 - line->value) : curve.at_u(line->value)) {
      const Param2 uv = u_line ? Param2(y, 1 - line->value) : Param2(line->value, y);
      const double x = u_line ? y : 1 - y;
      if (x < line->range.low || x > line->range.high) continue;
      list = hit(list, uv, x, uv);
    }
    return list;
  }

  MarchCurvePoint *make_point(const Point3 *position, const Param2 *a, const Param2 *b, int kind) override {
    MarchCurvePoint *point = new MarchCurvePoint(position, a, b, kind);
    const Param2 uv = a != nullptr ? *a : square_params(*b);
    a = &uv;
    Point3 at;
    Vector3 d1[2];
    surface->evaluate(a, &at, d1, nullptr);
    Vector3 normal;
    point->normals[0] = vec3_cross(normal, d1[0], d1[1]);
    if (kind == MARCH_POINT_START_0 || kind == MARCH_POINT_START_1) {
      point->add_branch(new MarchPoint(nullptr, nullptr, nullptr), nullptr);
      return point;
    }
    const ParamVec2 d = curve.direction(*a);
    const ParamDir2 dir(d), turned_dir(-d.dv, d.du);
    Vector3 su, sv, t;
    const UnitVector3 tangent(vec3_add(t, vec3_scale(su, d.du, d1[0]), vec3_scale(sv, d.dv, d1[1])));
    if (turned != nullptr) point->normals[1] = point->normals[0];
    for (int code : {MARCH_BRANCH_LEAVING, MARCH_BRANCH_ENTERING}) {
      MarchPoint *branch = new MarchPoint(&tangent, &dir, turned != nullptr ? &turned_dir : nullptr);
      branch->direction_code = code;
      point->add_branch(branch, nullptr);
    }
    return point;
  }

  MarchPoint *start_point(SurfaceMarcher *marcher) override {
    if (!has_start || start_given || !marcher->sides[0].box.contains_param(start)) return nullptr;
    start_given = true;
    Point3 p;
    surface->evaluate(&start, &p, nullptr, nullptr);
    MarchCurvePoint *point = marcher->add_start_point(&p, &start, nullptr, MARCH_POINT_START_0);
    point->end_point = new IntersectionEndPoint(p);
    point->end_point->attachment = new FreedFlag(&start_freed);
    intersection_end_point_hold(point->end_point);
    marcher->push_point(point->branches);
    return point->branches;
  }

  int can_join(MarchPoint *from, MarchPoint *to) override {
    if (refuse_at_u_low && (from->owner->params[0].u == surface->box.u.low || to->owner->params[0].u == surface->box.u.low))
      return 0;
    return MarchProblem::can_join(from, to);
  }

  CurveFitter *make_curve(int count, const Point3 *points, const UnitVector3 *tangents, const Param2 *params_a,
                          const Param2 *params_b) override {
    chains.push_back({count, std::vector<Param2>(params_a, params_a + std::abs(count)), {}});
    if (params_b != nullptr) chains.back().turned_params.assign(params_b, params_b + std::abs(count));
    return fit ? new ChainFitter(count, points, tangents) : nullptr;
  }

  void set_start(const Param2 &at) {
    has_start = true;
    start = at;
  }

  // A crossing at uv of the square, x along the line, with the other side's parameters.
  IntersectionPoint *hit(IntersectionPoint *list, const Param2 &uv, double x, const Param2 &other) const {
    Point3 p;
    surface->evaluate(&uv, &p, nullptr, nullptr);
    list = new IntersectionPoint(list, p, x, CS_INSIDE, 0);
    list->surface_param = other;
    return list;
  }

  const TestSurface *surface;
  const TestSurface *turned;
  PlaneCurve curve;
  bool has_start = false, start_given = false, start_freed = false;
  Param2 start{0, 0};
  bool fit = false;
  bool refuse_at_u_low = false;
  std::vector<Param2> lines;  // (direction, value) of every line walked
  int deepest_walk = 0;       // the largest nesting depth at a walk
  std::vector<Chain> chains;
};

// Owns a result list.
struct Results {
  SurfaceIntersection *list = nullptr;
  ~Results() { lib_free_surface_intersections(&list); }
  int count() const {
    int n = 0;
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) ++n;
    return n;
  }
};

}  // namespace march_fixtures
