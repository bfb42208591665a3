#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "curveint/csi_intersect.h"
#include "curveint/csi_refine_hits.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"

namespace {

constexpr double PI_ = 3.14159265358979323846;

// --- independent truth: each surface by its own formulas -----------------------------------------

// The frame of an axial surface: height along the axis from its origin and distance from the axis.
struct Axial {
  Point3 origin;
  UnitVector3 axis;
  void at(const Point3 &x, double *height, double *radial) const {
    Vector3 d;
    point3_diff(d, x, origin);
    *height = vec3_dot(d, axis);
    Vector3 lift, across;
    vec3_sub(across, d, vec3_scale(lift, *height, axis));
    *radial = vec3_length(across);
  }
};

// A surface, with a function whose zero set is the surface (its sign changes are the crossings),
// the side it gives (positive where the curve is outside), and the distance to the surface.
struct Truth {
  std::string name;
  std::unique_ptr<SurfaceDef> surface;
  int kind = 0;  // 0 plane, 1 sphere, 2 cylinder, 3 cone, 4 torus
  Axial frame;
  double a = 0, b = 0, sense = 1;  // radius (sphere, cylinder, torus major), second value

  double zero_set(const Point3 &x) const {
    double h, r;
    frame.at(x, &h, &r);
    switch (kind) {
      case 0: return h;
      case 1: return h * h + r * r - a * a;
      case 2: return r * r - a * a;
      case 3: return r * std::cos(b) - h * std::sin(b);  // b the half-angle: one nappe, opening up the axis
      default: return (r - a) * (r - a) + h * h - b * b;
    }
  }
  double side(const Point3 &x) const { return sense * zero_set(x); }
  double distance(const Point3 &x) const {
    double h, r;
    frame.at(x, &h, &r);
    switch (kind) {
      case 0: return std::fabs(h);
      case 1: return std::fabs(std::sqrt(h * h + r * r) - a);
      case 2: return std::fabs(r - a);
      case 3: return h >= 0 ? std::fabs(r * std::cos(b) - h * std::sin(b)) : std::sqrt(h * h + r * r);
      default: return std::fabs(std::sqrt((r - a) * (r - a) + h * h) - b);
    }
  }
};

struct Random {
  std::mt19937 engine;
  explicit Random(unsigned seed) : engine(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  Vector3 offset(double r) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
  Point3 point(double r) { return Point3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
  UnitVector3 direction() {
    for (;;) {
      const Vector3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      if (vec3_length(v) > 0.2 && vec3_length(v) <= 1) return UnitVector3(v);
    }
  }
  UnitVector3 across(const UnitVector3 &n) {
    Vector3 c;
    for (;;) {
      const UnitVector3 d = direction();
      if (vec3_length(vec3_cross(c, n, d)) > 0.2) return UnitVector3(c);
    }
  }
  bool chance(double p) { return uniform(0, 1) < p; }
};

// A point of the surface and the direction in which its zero-set function grows there.
void random_surface_point(Random &rng, const Truth &s, Point3 *x, UnitVector3 *n) {
  const UnitVector3 &axis = s.frame.axis;
  const UnitVector3 e = rng.across(axis);
  Vector3 v1, v2, sum;
  switch (s.kind) {
    case 0: {
      *x = s.frame.origin;
      point3_add_vec_in_place(*x, vec3_scale(v1, rng.uniform(0, 1.5), e));
      *n = axis;
      return;
    }
    case 1: {
      *n = rng.direction();
      point3_add_vec(*x, s.frame.origin, vec3_scale(v1, s.a, *n));
      return;
    }
    case 2: {
      *n = e;
      point3_add_vec(*x, s.frame.origin, vec3_add(sum, vec3_scale(v1, s.a, e), vec3_scale(v2, rng.uniform(-1, 1), axis)));
      return;
    }
    case 3: {
      const double h = rng.uniform(0.3, 2.0);
      point3_add_vec(*x, s.frame.origin, vec3_add(sum, vec3_scale(v1, h * std::tan(s.b), e), vec3_scale(v2, h, axis)));
      *n = UnitVector3(vec3_sub(sum, vec3_scale(v1, std::cos(s.b), e), vec3_scale(v2, std::sin(s.b), axis)));
      return;
    }
    default: {
      // On a spindle torus only the outer part, where the tube stays off the far side of the axis.
      const double least = s.a < s.b ? -s.a / s.b + 0.05 : -1.0;
      double u;
      do u = rng.uniform(-PI_, PI_);
      while (std::cos(u) < least);
      *n = UnitVector3(vec3_add(sum, vec3_scale(v1, std::cos(u), e), vec3_scale(v2, std::sin(u), axis)));
      Vector3 spine;
      point3_add_vec(*x, s.frame.origin, vec3_add(sum, vec3_scale(spine, s.a, e), vec3_scale(v1, s.b, *n)));
      return;
    }
  }
}

Truth random_surface(Random &rng, int kind, bool reversed) {
  Truth t;
  t.kind = kind;
  t.sense = reversed ? -1 : 1;
  t.frame.origin = rng.point(0.5);
  t.frame.axis = rng.direction();
  const Point3 &o = t.frame.origin;
  const UnitVector3 &n = t.frame.axis;
  switch (kind) {
    case 0: {
      t.name = "plane";
      const Vector3 normal = reversed ? Vector3(-n.x, -n.y, -n.z) : Vector3(n);
      t.surface = std::make_unique<PlaneDef>(&o, &normal);
      if (reversed) t.frame.axis = UnitVector3(normal), t.sense = 1;
      break;
    }
    case 1:
      t.name = "sphere";
      t.a = rng.uniform(0.5, 2.5);
      t.surface = std::make_unique<SphereDef>(&o, reversed ? -t.a : t.a);
      break;
    case 2:
    case 3: {
      t.name = kind == 2 ? "cylinder" : "cone";
      t.a = rng.uniform(0.5, 2);
      t.b = kind == 2 ? 0.0 : rng.uniform(0.2, 1.2);
      Vector3 major = rng.across(n);
      vec3_scale_in_place(major, t.a);
      const double s = reversed ? -1 : 1;
      t.surface = std::make_unique<ConeDef>(&o, &n, &major, 1.0, 1.0, s * std::sin(t.b), s * std::cos(t.b));
      if (kind == 3) {
        // The apex is the origin of the frame.
        Point3 apex;
        static_cast<const ConeDef &>(*t.surface).apex(&apex);
        t.frame.origin = apex;
      }
      break;
    }
    default: {
      const bool spindle = kind == 5;
      t.kind = 4;
      t.name = spindle ? "spindle torus" : "ring torus";
      t.b = rng.uniform(0.3, 1.2);
      t.a = spindle ? t.b * rng.uniform(0.3, 0.9) : t.b * rng.uniform(1.3, 3.0);
      const Vector3 axis = n;
      t.surface = std::make_unique<TorusDef>(&o, &axis, t.a, reversed ? -t.b : t.b);
      break;
    }
  }
  if (reversed) t.name += " reversed";
  return t;
}

// A line near the surface, sometimes across or along the axis; a circle or ellipse near it,
// sometimes in a plane across the axis, centred on it.
std::unique_ptr<CurveDef> random_curve(Random &rng, const Truth &s, int kind, std::string *name) {
  const UnitVector3 &axis = s.frame.axis;
  if (kind == 0) {
    Point3 root = s.frame.origin;
    point3_add_vec_in_place(root, rng.offset(2.0));
    UnitVector3 d = rng.direction();
    const double pick = rng.uniform(0, 1);
    if (s.kind == 4 && pick < 0.25) {
      d = rng.across(axis), *name = "line across the axis";
    } else if (s.kind == 4 && pick < 0.4) {
      d = axis, *name = "line along the axis";
    } else {
      *name = "line";
    }
    return std::make_unique<LineDef>(&root, &d, rng.uniform(0.5, 3.0));
  }
  const bool aligned = rng.chance(0.4);
  Point3 centre = s.frame.origin;
  UnitVector3 normal = rng.direction();
  if (aligned) {
    Vector3 lift;
    point3_add_vec_in_place(centre, vec3_scale(lift, rng.uniform(-1.5, 1.5), axis));
    normal = axis;
  } else {
    point3_add_vec_in_place(centre, rng.offset(1.5));
  }
  const double ratio = kind == 1 ? 1.0 : rng.uniform(0.3, 0.95);
  Vector3 major = rng.across(normal);
  vec3_scale_in_place(major, rng.uniform(0.4, 3.0));
  *name = std::string(kind == 1 ? "circle" : "ellipse") + (aligned ? " across the axis" : "");
  return std::make_unique<EllipseDef>(&centre, &normal, &major, ratio);
}

struct Piece {
  double low, high;
  bool bounded;
};

std::vector<IntersectionPoint> records(IntersectionPoint *list) {
  std::vector<IntersectionPoint> out;
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  lib_free_intersection_points(list);
  return out;
}

bool is_crossing(const IntersectionPoint &r) {
  return (r.relation_before == CS_INSIDE && r.relation_after == CS_OUTSIDE) ||
         (r.relation_before == CS_OUTSIDE && r.relation_after == CS_INSIDE);
}
// The sign a state says the side function has there, 0 when it says nothing.
int state_sign(int state) {
  if (state == CS_INSIDE || state == CS_TOUCH_INSIDE) return -1;
  if (state == CS_OUTSIDE || state == CS_TOUCH_OUTSIDE) return 1;
  return 0;
}

// Checks one answer against the truth.
// focus: parameters about which the curve is sampled finely too (where it grazes the surface).
// box: the box of interest (null: everywhere); only what lies in it is answered.
void check_answer(const CurveDef &curve, const Truth &s, const Piece &piece, const std::vector<IntersectionPoint> &got,
                  const std::vector<double> &focus = {}, const Box3 *box = nullptr) {
  const double res = g_resolution;
  for (const IntersectionPoint &r : got) {
    SCOPED_TRACE(testing::Message() << "record at " << r.parameter << " states " << r.relation_before << ","
                                    << r.relation_after << " range " << r.range_low << ".." << r.range_high);
    Point3 on_curve;
    curve.point_at(&on_curve, r.parameter, 0, 0);
    Vector3 gap;
    EXPECT_LT(vec3_length(point3_diff(gap, on_curve, r.position)), res);
    EXPECT_LT(s.distance(r.position), res);
    if (r.relation_before != CS_ON_BEYOND_BOX && r.relation_after != CS_ON_BEYOND_BOX) {
      EXPECT_TRUE(Box3::contains_point(box, r.position));
    }
    if (piece.bounded) {
      EXPECT_GE(r.parameter, piece.low - 1e-9);
      EXPECT_LE(r.parameter, piece.high + 1e-9);
    }
    // Inside a tangent range the curve stays within the resolution of where it is at the
    // contact: the range is as wide as for a curve touching exactly, and from the curvatures at
    // the contact alone (hence the margin).
    if (r.range_flag != 0) {
      const double at_contact = s.distance(on_curve);
      for (int i = 0; i <= 10; ++i) {
        Point3 x;
        curve.point_at(&x, r.range_low + (r.range_high - r.range_low) * i / 10, 0, 0);
        EXPECT_LT(s.distance(x), res * 1.1 + at_contact) << "at " << i << " of the range";
      }
    }
  }
  // Just outside each record's range the side agrees with the states.
  for (size_t i = 0; i < got.size(); ++i) {
    const IntersectionPoint &r = got[i];
    const double speed = curve.speed_at(r.parameter, 0, 0);
    double below = 1e-4 / speed, above = 1e-4 / speed;
    if (i > 0) below = std::min(below, (r.range_low - got[i - 1].range_high) * 0.5);
    if (i + 1 < got.size()) above = std::min(above, (got[i + 1].range_low - r.range_high) * 0.5);
    const struct {
      double t;
      int state;
      bool in_piece;
    } sides[2] = {{r.range_low - below, r.relation_before, !piece.bounded || r.range_low - below > piece.low},
                  {r.range_high + above, r.relation_after, !piece.bounded || r.range_high + above < piece.high}};
    for (const auto &side : sides) {
      if (state_sign(side.state) == 0 || !side.in_piece) continue;
      Point3 x;
      curve.point_at(&x, side.t, 0, 0);
      const double value = s.side(x);
      if (s.distance(x) < 10 * res) continue;  // a grazing curve: the side says nothing here
      EXPECT_EQ(value > 0 ? 1 : -1, state_sign(side.state))
          << "record " << i << " at " << r.parameter << " states " << r.relation_before << "," << r.relation_after
          << " side at " << side.t;
    }
  }
  // The crossings are exactly the sign changes of the zero-set function along the piece, away
  // from the ranges of touching records.
  constexpr int SAMPLES = 20000;
  std::vector<double> ts;
  for (int i = 0; i <= SAMPLES; ++i) ts.push_back(piece.low + (piece.high - piece.low) * i / SAMPLES);
  for (double f : focus) {
    const double reach = 1e-2 / curve.speed_at(f, 0, 0);
    for (int i = -SAMPLES; i <= SAMPLES; ++i) {
      const double t = f + reach * i / SAMPLES;
      if (t > piece.low && t < piece.high) ts.push_back(t);
    }
  }
  std::sort(ts.begin(), ts.end());
  std::vector<double> changes;
  Point3 x;
  curve.point_at(&x, piece.low, 0, 0);
  double previous = s.zero_set(x), previous_t = piece.low;
  for (double t : ts) {
    curve.point_at(&x, t, 0, 0);
    const double value = s.zero_set(x);
    if ((value > 0) != (previous > 0) && value != 0 && previous != 0) {
      double lo = previous_t, hi = t;
      for (int k = 0; k < 60; ++k) {  // the change bisected down to a point
        const double mid = (lo + hi) * 0.5;
        Point3 y;
        curve.point_at(&y, mid, 0, 0);
        ((s.zero_set(y) > 0) == (previous > 0) ? lo : hi) = mid;
      }
      changes.push_back((lo + hi) * 0.5);
    }
    previous = value, previous_t = t;
  }
  // Whether the curve stays within the resolution of the surface from t0 to t1: where it grazes
  // the surface, where exactly it crosses is decided only to that accuracy.
  const auto grazing_between = [&](double t0, double t1) {
    for (int i = 0; i <= 50; ++i) {
      Point3 y;
      curve.point_at(&y, t0 + (t1 - t0) * i / 50, 0, 0);
      if (s.distance(y) > res) return false;
    }
    return true;
  };
  // A sign change within a touching record's range, or beside it where the curve still grazes
  // the surface, belongs to that record.
  const auto in_touch = [&](double t) {
    for (const IntersectionPoint &r : got) {
      if (is_crossing(r)) continue;
      if (r.range_low - 1e-7 <= t && t <= r.range_high + 1e-7) return true;
      if (std::fabs(t - r.parameter) < 1e-2 && grazing_between(r.parameter, t)) return true;
    }
    return false;
  };
  std::vector<double> crossings, wanted;
  // An open line may meet a cone or a plane beyond the stretch sampled.
  for (const IntersectionPoint &r : got)
    if (is_crossing(r) && r.parameter >= piece.low && r.parameter <= piece.high) crossings.push_back(r.parameter);
  const auto in_box = [&](double t) {
    Point3 y;
    curve.point_at(&y, t, 0, 0);
    return Box3::contains_point(box, y) != 0;
  };
  for (double t : changes)
    if (!in_touch(t) && in_box(t)) wanted.push_back(t);
  ASSERT_EQ(crossings.size(), wanted.size()) << "crossings found against sign changes of the surface's function"
                                             << testing::PrintToString(crossings) << " against "
                                             << testing::PrintToString(wanted) << " all changes "
                                             << testing::PrintToString(changes);
  for (size_t i = 0; i < wanted.size(); ++i) {
    Point3 a, b;
    curve.point_at(&a, crossings[i], 0, 0);
    curve.point_at(&b, wanted[i], 0, 0);
    Vector3 gap;
    if (vec3_length(point3_diff(gap, a, b)) < 1e-6) continue;
    EXPECT_TRUE(grazing_between(crossings[i], wanted[i])) << "crossing " << i << " at " << crossings[i]
                                                          << " for the sign change at " << wanted[i];
  }
}

TEST(CsiRandom, AnswersAgreeWithTheSurfacesFormulas) {
  Random rng(20261227);
  const char *curve_kinds[] = {"line", "circle", "ellipse"};
  int checked = 0, with_hits = 0;
  for (int surface_kind = 0; surface_kind <= 5; ++surface_kind) {
    for (int curve_kind = 0; curve_kind < 3; ++curve_kind) {
      for (int trial = 0; trial < 60; ++trial) {
        const bool reversed = trial % 2 == 1;
        const Truth s = random_surface(rng, surface_kind, reversed);
        std::string curve_name;
        const std::unique_ptr<CurveDef> curve = random_curve(rng, s, curve_kind, &curve_name);
        const bool bounded = rng.chance(0.5);
        Piece piece{};
        std::unique_ptr<CurveBounds> bounds;
        if (curve_kind == 0) {
          // An open line is checked over the stretch that holds the surfaces' bounded parts.
          const double t0 = rng.uniform(-4, 0), t1 = rng.uniform(0.5, 4);
          const double scale = static_cast<const LineDef &>(*curve).scale;
          piece = bounded ? Piece{t0, t1, true} : Piece{-12 / scale, 12 / scale, false};
        } else {
          const double t0 = rng.uniform(-PI_, PI_), length = rng.uniform(0.3, 2 * PI_ - 0.1);
          piece = bounded ? Piece{t0, t0 + length, true} : Piece{-PI_, PI_, false};
        }
        if (bounded) {
          Point3 p0, p1;
          curve->point_at(&p0, piece.low, 0, 0);
          curve->point_at(&p1, piece.high, 0, 0);
          bounds = std::make_unique<CurveBounds>(&p0, piece.low, &p1, piece.high);
        } else {
          bounds = std::make_unique<CurveBounds>(curve.get(), nullptr, nullptr);
        }
        SCOPED_TRACE(testing::Message() << s.name << " against " << curve_name << (bounded ? " bounded" : " open")
                                        << ", trial " << trial << " (" << curve_kinds[curve_kind] << ")");
        // A third of the cases ask only about a box about the surface's middle.
        const bool boxed = trial % 3 == 2;
        const Vector3 corner = rng.offset(1.5);
        const Point3 &o = s.frame.origin;
        const Box3 box(Interval(o.x - std::fabs(corner.x) - 0.1, o.x + 0.5), Interval(o.y - 0.5, o.y + std::fabs(corner.y) + 0.1),
                       Interval(o.z - std::fabs(corner.z) - 0.1, o.z + std::fabs(corner.z) + 0.1));
        const Box3 *limit = boxed ? &box : nullptr;
        const std::vector<IntersectionPoint> got =
            records(csi_intersect(curve.get(), s.surface.get(), bounds.get(), limit));
        check_answer(*curve, s, piece, got, {}, limit);
        ++checked;
        if (!got.empty()) ++with_hits;
      }
    }
  }
  // Many random pairs meet: the checks were not vacuous.
  EXPECT_GT(with_hits, checked / 4);
}

TEST(CsiRandom, CurvesGrazingTheSurfaceAgreeWithItsFormulas) {
  Random rng(4242);
  const double res = g_resolution;
  const double offsets[] = {-3 * res, -0.5 * res, 0.0, 0.5 * res, 3 * res, -1e-6, 1e-6};
  int ranges = 0, crossings = 0;
  for (int surface_kind = 0; surface_kind <= 5; ++surface_kind) {
    for (int trial = 0; trial < 70; ++trial) {
      const Truth s = random_surface(rng, surface_kind, trial % 2 == 1);
      Point3 x;
      UnitVector3 n;
      random_surface_point(rng, s, &x, &n);
      const double offset = offsets[trial % 7];
      const UnitVector3 t = rng.across(n);
      Point3 touch;
      Vector3 lift;
      point3_add_vec(touch, x, vec3_scale(lift, offset, n));
      std::unique_ptr<CurveDef> curve;
      std::string name;
      // Lines along the tangent plane, or circles in the normal plane bending either way.
      if (surface_kind != 0 && trial % 3 == 0) {
        curve = std::make_unique<LineDef>(&touch, &t, 1.0);
        name = "line";
      } else {
        const double radius = rng.uniform(0.3, 3.0) * (rng.chance(0.5) ? 1 : -1);
        Vector3 across;
        const UnitVector3 normal(vec3_cross(across, t, n));
        Point3 centre;
        point3_add_vec(centre, touch, vec3_scale(lift, -radius, n));
        Vector3 major;
        vec3_scale(major, radius, n);
        if (radius < 0) {
          const UnitVector3 flipped(-normal.x, -normal.y, -normal.z);
          curve = std::make_unique<EllipseDef>(&centre, &flipped, &major, 1.0);
        } else {
          curve = std::make_unique<EllipseDef>(&centre, &normal, &major, 1.0);
        }
        name = radius > 0 ? "circle bending away from the normal" : "circle bending along the normal";
      }
      const double at = curve->param_of_point(&touch, nullptr);
      const bool line = curve->kind() == CURVE_LINE;
      const Piece piece = line ? Piece{-12, 12, false} : Piece{-PI_, PI_, false};
      CurveBounds bounds(curve.get(), nullptr, nullptr);
      SCOPED_TRACE(testing::Message() << s.name << " against a " << name << " offset " << offset << ", trial "
                                      << trial);
      const std::vector<IntersectionPoint> got =
          records(csi_intersect(curve.get(), s.surface.get(), &bounds, nullptr));
      check_answer(*curve, s, piece, got, {at});
      for (const IntersectionPoint &r : got) (r.range_flag != 0 ? ranges : crossings)++;
    }
  }
  // Both kinds of answer were met.
  EXPECT_GT(ranges, 20);
  EXPECT_GT(crossings, 20);
}

// A piece that starts or ends where the curve crosses the surface has its record exactly at that
// end, with the crossing's states, and between its ends the records of the whole curve.
TEST(CsiRandom, PiecesEndingOnTheSurfaceHaveTheirRecordThere) {
  Random rng(515);
  int checked = 0;
  for (int surface_kind = 0; surface_kind <= 5; ++surface_kind) {
    for (int curve_kind = 0; curve_kind < 3; ++curve_kind) {
      for (int trial = 0; trial < 30; ++trial) {
        const Truth s = random_surface(rng, surface_kind, trial % 2 == 1);
        std::string name;
        const std::unique_ptr<CurveDef> curve = random_curve(rng, s, curve_kind, &name);
        CurveBounds open(curve.get(), nullptr, nullptr);
        const std::vector<IntersectionPoint> whole = records(csi_intersect(curve.get(), s.surface.get(), &open, nullptr));
        const IntersectionPoint *cross = nullptr;
        for (const IntersectionPoint &r : whole)
          if (is_crossing(r) && cross == nullptr) cross = &r;
        if (cross == nullptr || whole.size() != 2 * (whole.size() / 2)) continue;
        const bool periodic = curve->is_periodic() != 0;
        const double length = periodic ? 1.0 : 2.0 / curve->speed_at(0, 0, 0);
        for (bool at_start : {true, false}) {
          SCOPED_TRACE(testing::Message() << s.name << " against " << name << ", trial " << trial
                                          << (at_start ? ", starting" : ", ending") << " at a crossing");
          const double t0 = at_start ? cross->parameter : cross->parameter - length;
          const double t1 = t0 + length;
          Point3 p0, p1;
          curve->point_at(&p0, t0, 0, 0);
          curve->point_at(&p1, t1, 0, 0);
          CurveBounds bounds(&p0, t0, &p1, t1);
          const std::vector<IntersectionPoint> got = records(csi_intersect(curve.get(), s.surface.get(), &bounds, nullptr));
          ASSERT_FALSE(got.empty());
          const IntersectionPoint &end = at_start ? got.front() : got.back();
          EXPECT_EQ(end.parameter, at_start ? t0 : t1);
          EXPECT_EQ(end.position.x, at_start ? p0.x : p1.x);
          // The side beyond the bounds may be left undecided.
          const int inner = at_start ? end.relation_after : end.relation_before;
          const int outer = at_start ? end.relation_before : end.relation_after;
          EXPECT_EQ(inner, at_start ? cross->relation_after : cross->relation_before);
          if (outer != CS_UNDECIDED) {
            EXPECT_EQ(outer, at_start ? cross->relation_before : cross->relation_after);
          }
          // The records of the whole curve strictly inside the piece, a period on where needed.
          size_t inside = 0;
          for (const IntersectionPoint &r : whole) {
            double t = r.parameter;
            if (periodic) t += std::ceil((t0 - t) / (2 * PI_)) * 2 * PI_;
            if (t > t0 + 1e-6 && t < t1 - 1e-6) ++inside;
          }
          EXPECT_EQ(got.size(), inside + 1);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 100);
}

// --- refinement -------------------------------------------------------------------------------

double distance_to(const Truth &s, const IntersectionPoint &r) { return s.distance(r.position); }

TEST(CsiRandom, RefinementMovesDisplacedHitsBackOntoTheSurface) {
  Random rng(7);
  const double res = g_resolution;
  // Line-sphere and circle-torus answers, displaced along the curve, as a fit would give them.
  for (int trial = 0; trial < 40; ++trial) {
    const bool torus_case = trial % 2 == 1;
    const Truth s = random_surface(rng, torus_case ? 4 : 1, trial % 4 >= 2);
    std::unique_ptr<CurveDef> curve;
    std::string name;
    std::vector<IntersectionPoint> exact;
    for (int attempt = 0; attempt < 500 && exact.empty(); ++attempt) {
      curve = random_curve(rng, s, torus_case ? 1 : 0, &name);
      CurveBounds open(curve.get(), nullptr, nullptr);
      exact = records(csi_intersect(curve.get(), s.surface.get(), &open, nullptr));
      exact.erase(std::remove_if(exact.begin(), exact.end(), [](const IntersectionPoint &r) { return !is_crossing(r); }),
                  exact.end());
    }
    SCOPED_TRACE(testing::Message() << s.name << " against " << name << ", trial " << trial);
    ASSERT_FALSE(exact.empty());
    for (double tol : {1e-6, 1e-4}) {
      for (const IntersectionPoint &e : exact) {
        const double speed = curve->speed_at(e.parameter, 0, 0);
        const double shift = rng.uniform(-1, 1) * tol / speed;
        Point3 raw;
        curve->point_at(&raw, e.parameter + shift, 0, 0);
        IntersectionPoint *list =
            new IntersectionPoint(nullptr, raw, e.parameter + shift, e.relation_before, e.relation_after);
        const std::vector<IntersectionPoint> refined =
            records(csi_spline_curve_core(list, curve.get(), s.surface.get(), tol));
        ASSERT_EQ(refined.size(), 1u);
        EXPECT_LT(distance_to(s, refined[0]), res);
        Point3 on_curve;
        curve->point_at(&on_curve, refined[0].parameter, 0, 0);
        Vector3 gap;
        EXPECT_LT(vec3_length(point3_diff(gap, on_curve, refined[0].position)), res);
        EXPECT_NEAR(refined[0].parameter, e.parameter, 10 * res / speed);
        EXPECT_EQ(refined[0].relation_before, e.relation_before);
      }
    }
  }
}

TEST(CsiRandom, RefinedTouchesSplitOrGo) {
  const double res = g_resolution;
  // A line at height c over the unit sphere's top: c < 1 dips through it, c > 1 misses it.
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  Truth s;
  s.kind = 1, s.a = 1.0, s.frame.origin = centre, s.frame.axis = UnitVector3(0, 0, 1);
  const UnitVector3 x(1, 0, 0);
  for (double scale : {1.0, 2.5}) {
    SCOPED_TRACE(scale);
    const Point3 low_root(-2, 0, 1 - 1e-6), high_root(-2, 0, 1 + 10 * res);
    const LineDef dipping(&low_root, &x, scale), missing(&high_root, &x, scale);
    const double top = 2.0 / scale;
    const double tol = 1e-5;
    // Reported as touching from outside at the top: it really crosses twice.
    Point3 raw;
    dipping.point_at(&raw, top, 0, 0);
    std::vector<IntersectionPoint> got =
        records(csi_spline_curve_core(new IntersectionPoint(nullptr, raw, top, 4, 4), &dipping, &sphere, tol));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].relation_before, CS_OUTSIDE);
    EXPECT_EQ(got[0].relation_after, CS_INSIDE);
    EXPECT_EQ(got[1].relation_before, CS_INSIDE);
    EXPECT_EQ(got[1].relation_after, CS_OUTSIDE);
    const double half_chord = std::sqrt(1 - (1 - 1e-6) * (1 - 1e-6));
    for (int i = 0; i < 2; ++i) {
      EXPECT_LT(distance_to(s, got[i]), res);
      EXPECT_NEAR(got[i].position.x, i == 0 ? -half_chord : half_chord, 1e-7);
    }
    // Missing by 10 res, reported as touching from outside: removed.
    missing.point_at(&raw, top, 0, 0);
    got = records(csi_spline_curve_core(new IntersectionPoint(nullptr, raw, top, 4, 4), &missing, &sphere, tol));
    EXPECT_TRUE(got.empty());
    // A true touch keeps its record, spread over its range.
    const Point3 touch_root(-2, 0, 1);
    const LineDef touching(&touch_root, &x, scale);
    touching.point_at(&raw, top + 1e-6, 0, 0);
    got = records(
        csi_spline_curve_core(new IntersectionPoint(nullptr, raw, top + 1e-6, 4, 4), &touching, &sphere, tol));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].range_flag, 1);
    EXPECT_LT(distance_to(s, got[0]), res);
    EXPECT_NEAR(got[0].parameter, top, 1e-6);
  }
  // A line inside passing 10 res under the top, reported as touching from inside: removed.
  const Point3 under(-2, 0, 1 - 10 * res);
  const LineDef below(&under, &x, 1.0);
  Point3 raw;
  below.point_at(&raw, 2.0, 0, 0);
  EXPECT_TRUE(records(csi_spline_curve_core(new IntersectionPoint(nullptr, raw, 2.0, 3, 3), &below, &sphere, 1e-5))
                  .empty());
}

TEST(CsiRandom, ToleranceZeroMovesNothing) {
  Random rng(99);
  for (int trial = 0; trial < 20; ++trial) {
    const Truth s = random_surface(rng, trial % 6, false);
    std::string name;
    const std::unique_ptr<CurveDef> curve = random_curve(rng, s, trial % 3, &name);
    IntersectionPoint *list = nullptr;
    for (int i = 4; i >= 0; --i) {
      const double t = -1.0 + 0.5 * i;
      Point3 p;
      curve->point_at(&p, t, 0, 0);
      p.x += 1e-6;
      list = new IntersectionPoint(list, p, t, 1 + i % 2, 0);
    }
    const std::vector<IntersectionPoint> got = records(csi_spline_curve_core(list, curve.get(), s.surface.get(), 0.0));
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(got[i].parameter, -1.0 + 0.5 * i);
      Point3 p;
      curve->point_at(&p, -1.0 + 0.5 * i, 0, 0);
      EXPECT_EQ(got[i].position.x, p.x + 1e-6);
      EXPECT_EQ(got[i].position.y, p.y);
    }
  }
}

}  // namespace
