#include "curveint/closest_points/face_closest_point.h"

#include <cmath>
#include <memory>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_workers.h"
#include "model/objects/outside_operations.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"

#include "curveint/face_query_hooks.h"
#include "pointeval/relations/curve_closest_point.h"
#include "pointeval/evaluation/curve_point.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

namespace {

// More iso lines than this through the foot point are not searched: the boundary point stands.
constexpr int k_iso_line_limit = 50;

double distance_between(const Point3 &a, const Point3 &b) {
  Vector3 gap;
  return vec3_length(point3_diff(gap, a, b));
}

bool on_face(const Point3 *q, Face *face, const Transform *t) {
  const int where = hooked_point_in_face(q, face, t, nullptr);
  return where == PIF_INSIDE || where == PIF_ON_BOUNDARY;
}

// The free iso-line edges made for the search, deleted with their vertices whatever happens.
struct TemporaryEdges {
  ObjectList list;
  ~TemporaryEdges() {
    for (int i = 0; i < list.count(); ++i) delete_object_tree(list.get(i));
  }
};

// The nearest of q and the points of the face's iso lines through the foot point that lie on the
// face; fixed_u picks the lines at the foot point's u (running along v).
void nearer_on_iso_lines(const Point3 *p, Face *face, Transform *t, bool fixed_u, const Param2 &foot, Point3 *q) {
  TemporaryEdges lines;
  if (fixed_u)
    g_operation_workers.face_iso_curves_v(foot.u, face, t, &lines.list);
  else
    g_operation_workers.face_iso_curves_u(foot.v, face, t, &lines.list);
  if (lines.list.count() > k_iso_line_limit) return;
  double best = distance_between(*p, *q);
  for (int i = 0; i < lines.list.count(); ++i) {
    Point3 r;
    // The lines were made in model space already.
    if (curve_closest_point_on_edge(p, static_cast<Edge *>(lines.list.get(i)), &r, nullptr) == 0) continue;
    const double d = distance_between(*p, r);
    if (d < best && on_face(&r, face, t)) {
      best = d;
      *q = r;
    }
  }
}

}  // namespace

int curve_closest_point_on_edge(const Point3 *p, Edge *edge, Point3 *out, const Transform *t) {
  const Point3 *start = edge->start_position();
  const Point3 *end = edge->end_position();
  if (edge->curve == nullptr) {
    if (start == nullptr) return 0;
    point3_transform(*out, *start, t);
    return 1;
  }
  std::unique_ptr<CurveDef> curve(edge->curve->definition()->clone());
  curve->transform(t);
  // The stretch from the placed vertices, so that a placement that rescales the curve's parameter
  // still bounds the same points.
  Interval range;
  if (start == nullptr || end == nullptr) {
    curve->param_range(&range, nullptr);
  } else {
    Point3 a, b;
    point3_transform(a, *start, t);
    point3_transform(b, *end, t);
    double lo = curve->param_of_point(&a, nullptr);
    double hi = curve->param_of_point(&b, nullptr);
    if (curve->period() != 0.0) {
      // A closed curve's stretch runs forward along the curve from the edge's first point in the
      // curve's direction; one vertex is the whole period.
      const double period = curve->period();
      if (edge->sense == 1) std::swap(lo, hi);
      double span = std::fmod(hi - lo, period);
      if (span < 0.0) span += period;
      hi = lo + (start == end ? period : span);
    } else if (hi < lo) {
      std::swap(lo, hi);
    }
    range.low = lo;
    range.high = hi;
  }
  CurveAdaptor adaptor(curve.get(), range.low, range.high);
  double d = 0.0, param = 0.0;
  curve_closest_point(&adaptor, p, &d, &param, g_resolution);
  curve->point_at(out, param, 0, 0);
  return 1;
}

Point3 *edge_closest_point(Point3 *out, const Point3 *p, Face *face, const Transform *t) {
  bool found = false;
  double best = 0.0;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *first = loop->first_half_edge;
    for (HalfEdge *h = first; h != nullptr;) {
      Point3 r;
      if (curve_closest_point_on_edge(p, h->edge, &r, t) != 0) {
        const double d = distance_between(*p, r);
        if (!found || d < best) {
          found = true;
          best = d;
          *out = r;
        }
      }
      HalfEdge *next = h->next;
      if (next == h || next == first) break;
      h = next;
    }
  }
  if (!found && face->surface != nullptr) {
    const std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(t, 0));
    if (surface != nullptr) surface->project_point(p, out, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

int face_closest_point(const Point3 *p, Face *face, Point3 *out, Transform *t) {
  if (face == nullptr || face->surface == nullptr) return 0;
  const std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(t, 0));
  // An entity of a class the kernel does not know holds no definition to search.
  if (surface == nullptr) return 0;
  const SurfaceKind kind = surface->kind();
  if (kind != SURF_PLANE && kind != SURF_CONE && kind != SURF_SPHERE && kind != SURF_TORUS && kind != SURF_SPLINE)
    return 0;
  Point3 foot;
  surface->project_point(p, &foot, nullptr, nullptr, nullptr, nullptr);
  const bool foot_on_face = on_face(&foot, face, t);
  if (foot_on_face) {
    // A spindle or horn torus keeps looking: its foot point may be the far side of the tube.
    const bool settled = kind == SURF_PLANE || kind == SURF_CONE || kind == SURF_SPHERE ||
                         (kind == SURF_TORUS && static_cast<const TorusDef *>(surface.get())->is_ring() != 0);
    if (settled) {
      *out = foot;
      return 1;
    }
  }
  Point3 q;
  edge_closest_point(&q, p, face, t);
  if (kind == SURF_SPLINE) {
    *out = foot_on_face && !(distance_between(*p, q) < distance_between(*p, foot)) ? foot : q;
    return 1;
  }
  if (kind != SURF_PLANE) {
    Param2 uv;
    surface->param_of_point(&uv, &foot, nullptr);
    nearer_on_iso_lines(p, face, t, kind != SURF_TORUS, uv, &q);
  }
  *out = q;
  return 1;
}

namespace {

// The outside operation lies below this layer and reaches the worker through its hook.
struct InstallFaceClosestPointWorker {
  InstallFaceClosestPointWorker() { g_operation_workers.face_closest_point = face_closest_point; }
} g_install_face_closest_point_worker;

}  // namespace
