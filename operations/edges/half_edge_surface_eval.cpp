/*
 * Evaluates a face's surface at a point of an edge, giving the normal, the safe normal or the
 * normal curvature. The start, middle and end members turn their spot into a parameter and call
 * the member that takes one. Half-edge members then settle the face, negate the parameter for
 * sense 1, take the half-edge's parameter curve as hint source and hand over to the edge worker of
 * their family. The worker builds a placed copy of the surface, finds the point from the edge and
 * queries the surface there. Apart from the two hooks set at load, nothing is kept between calls.
 */
#include "operations/edges/half_edge_surface_eval.h"

#include <memory>

#include "curveint/half_edge_surface.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

// A spot is relative to a direction: the edge's own in edge_spot_param, the half-edge's in
// half_edge_spot_param, which swaps the two ends for sense 1.
enum EdgeSpot { SPOT_START, SPOT_MID, SPOT_END };

// The middle is the mean of the end parameters, halfway in parameter but not necessarily in
// length: an edge over 2 to 6 gives 4. The ends are returned exactly as read, because
// placed_edge_point recognises a vertex by equality with them.
double edge_spot_param(Edge *edge, EdgeSpot spot) {
  double start = 0.0, end = 0.0;
  edge->start_param(&start);
  edge->end_param(&end);
  if (spot == SPOT_START) return start;
  if (spot == SPOT_END) return end;
  return (start + end) / 2.0;
}

// Callers use the result without testing it, so a missing edge has to stop here. It shares its
// code with an edge that has no curve.
Edge *half_edge_edge(const HalfEdge *half_edge) {
  if (half_edge->edge == nullptr) raise_error(MSG_HALF_EDGE_NO_CURVE);
  return half_edge->edge;
}

// The half-edge parameter of a spot along the half-edge's own direction of travel.
double half_edge_spot_param(const HalfEdge *half_edge, EdgeSpot spot) {
  Edge *edge = half_edge_edge(half_edge);
  if (half_edge->sense != 1) return edge_spot_param(edge, spot);
  // Running backwards, the half-edge starts where its edge ends and the parameter changes sign.
  // For an edge over 2 to 6 the start is -6, the middle -4 and the end -2, so the parameter still
  // rises along the direction of travel.
  const EdgeSpot edge_spot = spot == SPOT_START ? SPOT_END : spot == SPOT_END ? SPOT_START : SPOT_MID;
  return -edge_spot_param(edge, edge_spot);
}

// A face passed in wins without a look at the loop, so a half-edge outside a loop can still be
// evaluated on a given face. The two codes are arguments because the normal families tell the two
// failures apart and the curvature family does not.
const Face *half_edge_face(const HalfEdge *half_edge, const Face *face, int not_loop_code, int no_face_code) {
  if (face != nullptr) return face;
  const Loop *loop = half_edge->loop();
  if (loop == nullptr) raise_error(not_loop_code);
  if (loop->face == nullptr) raise_error(no_face_code);
  return loop->face;
}

// The face's surface as the face sees it, placed by the surface placement and then the placement.
std::unique_ptr<SurfaceDef> placed_face_surface(const Face *face, const Transform *placement,
                                                const Transform *surface_placement) {
  // Half-edge queries arrive with their face already settled by half_edge_face, so the null face
  // test serves the edge members, whose face has no default.
  if (face == nullptr || face->surface == nullptr) raise_error(MSG_HALF_EDGE_NO_FACE);
  // Declared outside the if because t may point to it when transformed_definition reads the
  // transform below.
  Transform both;
  const Transform *t = placement;
  if (surface_placement != nullptr) t = &transform_compose(both, surface_placement, placement);
  // The last argument asks for the reversed surface when the face's sense is 1, so that normals
  // and curvature follow the face and not the bare surface. The definition is a new one, owned by
  // the returned pointer.
  std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(t, face->sense() == 1 ? 1 : 0));
  if (surface == nullptr) raise_error(MSG_HALF_EDGE_NO_FACE);
  return surface;
}

// Finds the point on the edge at t, moved by placement alone; surface_placement concerns only the
// surface. An edge without a curve still has a point at an end that carries a vertex, and nowhere
// else.
Point3 placed_edge_point(Edge *edge, double t, const Transform *placement) {
  double start = 0.0, end = 0.0;
  edge->start_param(&start);
  edge->end_param(&end);
  // The comparison has no tolerance: a parameter one rounding step away from an end counts as
  // inside the edge and needs the curve.
  const bool at_vertex = (edge->start_vertex != nullptr && t == start) || (edge->end_vertex != nullptr && t == end);
  if (!at_vertex && edge->curve == nullptr) raise_error(MSG_HALF_EDGE_NO_CURVE);
  Point3 p;
  edge_point_at(&p, edge, t, placement);
  return p;
}

using NormalWorker = Vector3 *(*)(Vector3 *, Edge *, double, const Transform *, const Face *, const Transform *,
                                  const ParamCurveDef *);

// The parameter point at edge parameter t of the hint source (null without one): on a surface
// that passes a point twice, it names the sheet the edge lies on.
const Param2 *param_hint(Param2 *out, const ParamCurveDef *hint_source, double t) {
  // A parameter curve without implementation is what edge_wise_param_curve returns for a half-edge
  // that has none, so it must count as no hint here.
  if (hint_source == nullptr || hint_source->implementation() == nullptr) return nullptr;
  return hint_source->uv_at(out, t);
}

// Shared body of both normal families; safe chooses only which query the surface gets. The face is
// checked before the point is computed, so a missing face is reported ahead of a missing curve.
Vector3 *surface_normal(Vector3 *out, Edge *edge, double t, const Transform *placement, const Face *face,
                        const Transform *surface_placement, const ParamCurveDef *hint_source, bool safe) {
  const std::unique_ptr<SurfaceDef> surface = placed_face_surface(face, placement, surface_placement);
  const Point3 p = placed_edge_point(edge, t, placement);
  Param2 hint_point;
  // The hint may point into hint_point, which therefore has to live until the surface has been
  // queried.
  const Param2 *hint = param_hint(&hint_point, hint_source, t);
  UnitVector3 normal;
  if (safe)
    surface->safe_normal_at_point(&normal, &p, hint);
  else
    surface->normal_at_point(&normal, &p, hint);
  return &(*out = normal);
}

// The half-edge's parameter curve run along its edge (reversed for a half-edge of sense 1), so
// that it answers at edge parameters; without implementation when the half-edge has none.
ParamCurveDef edge_wise_param_curve(const HalfEdge *half_edge) {
  ParamCurveDef curve;
  // A missing parameter curve, or one that yields no definition, is no error: the empty curve goes
  // back and the query runs without a hint.
  if (half_edge->param_curve == nullptr || half_edge->param_curve->definition(&curve) == nullptr) return curve;
  // This has to agree with the sign change in half_edge_normal. For sense 1 the worker asks at 6
  // where the half-edge's own parameter is -6, so the curve must be turned round to answer there.
  if (half_edge->sense == 1) curve.reverse();
  return curve;
}

// Translates a half-edge query into the edge query that worker answers. Both normal families pass
// through here, so the face default, the sign of the parameter and the hint are handled the same
// way for each.
Vector3 *half_edge_normal(NormalWorker worker, Vector3 *out, const HalfEdge *half_edge, double t,
                          const Transform *placement, const Face *face, const Transform *surface_placement) {
  const Face *evaluated = half_edge_face(half_edge, face, MSG_HALF_EDGE_OWNER_NOT_LOOP, MSG_HALF_EDGE_NO_FACE);
  // Undoes the negation made by half_edge_spot_param. Changing a sign twice loses no digits, so -6
  // becomes exactly the end parameter 6 and placed_edge_point still finds the vertex.
  const double edge_t = half_edge->sense == 1 ? -t : t;
  const ParamCurveDef hint_source = edge_wise_param_curve(half_edge);
  // The hint source is passed explicitly because default arguments do not apply through a function
  // pointer; its local copy outlives the call.
  return worker(out, half_edge_edge(half_edge), edge_t, placement, evaluated, surface_placement, &hint_source);
}

}  // namespace

// Fixes the safe flag, which gives this function the NormalWorker signature that half_edge_normal
// needs.
Vector3 *he_surface_normal_eval(Vector3 *out, Edge *edge, double t, const Transform *placement, const Face *face,
                                const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return surface_normal(out, edge, t, placement, face, surface_placement, hint_source, false);
}

Vector3 *edge_surface_safe_normal_at(Vector3 *out, Edge *edge, double t, const Transform *placement,
                                     const Face *face, const Transform *surface_placement,
                                     const ParamCurveDef *hint_source) {
  return surface_normal(out, edge, t, placement, face, surface_placement, hint_source, true);
}

// Builds the placed surface, then the point and unit tangent of the edge under the same placement,
// and asks the surface for its curvature in that direction. Here t is the edge's parameter even
// when reversed is set.
double edge_normal_curvature_at(Edge *edge, double t, const Transform *placement, const Face *face,
                                const Transform *surface_placement, int reversed, const ParamCurveDef *hint_source) {
  const std::unique_ptr<SurfaceDef> surface = placed_face_surface(face, placement, surface_placement);
  // Needed even at a vertex: the vertex can supply the point, but not the tangent.
  if (edge->curve == nullptr) raise_error(MSG_HALF_EDGE_NO_CURVE);
  const Point3 p = placed_edge_point(edge, t, placement);
  UnitVector3 tangent;
  edge_tangent_at(&tangent, edge, t, placement);
  if (reversed != 0) unit3_neg(tangent, tangent);
  const Vector3 direction = tangent;
  Param2 hint_point;
  return surface->normal_curvature(&p, &direction, param_hint(&hint_point, hint_source, t));
}

Vector3 *he_surface_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *placement,
                              const Face *face, const Transform *surface_placement) {
  return half_edge_normal(he_surface_normal_eval, out, half_edge, t, placement, face, surface_placement);
}
// The spot is worked out before the face is looked up, so a half-edge with neither edge nor loop
// reports the missing edge here, whereas he_surface_normal_at reports the loop when given no face.
Vector3 *he_surface_normal_at_start(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                    const Face *face, const Transform *surface_placement) {
  return he_surface_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_START), placement, face,
                              surface_placement);
}
Vector3 *he_surface_normal_at_mid(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                  const Face *face, const Transform *surface_placement) {
  return he_surface_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_MID), placement, face,
                              surface_placement);
}
Vector3 *he_surface_normal_at_end(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                  const Face *face, const Transform *surface_placement) {
  return he_surface_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_END), placement, face,
                              surface_placement);
}
// Start means the edge's own start. A half-edge of sense 1 on this edge reaches the same point
// through he_surface_normal_at_end.
Vector3 *edge_surface_normal_at_start(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                      const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return he_surface_normal_eval(out, edge, edge_spot_param(edge, SPOT_START), placement, face, surface_placement, hint_source);
}
Vector3 *edge_surface_normal_at_mid(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return he_surface_normal_eval(out, edge, edge_spot_param(edge, SPOT_MID), placement, face, surface_placement, hint_source);
}
Vector3 *edge_surface_normal_at_end(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return he_surface_normal_eval(out, edge, edge_spot_param(edge, SPOT_END), placement, face, surface_placement, hint_source);
}

// Takes the half-edge's own parameter, like he_surface_normal_at, and differs from it only in the
// worker handed over.
Vector3 *he_surface_safe_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *placement,
                                   const Face *face, const Transform *surface_placement) {
  return half_edge_normal(edge_surface_safe_normal_at, out, half_edge, t, placement, face, surface_placement);
}
Vector3 *he_surface_safe_normal_at_start(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                         const Face *face, const Transform *surface_placement) {
  return he_surface_safe_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_START), placement, face,
                                   surface_placement);
}
Vector3 *he_surface_safe_normal_at_mid(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                       const Face *face, const Transform *surface_placement) {
  return he_surface_safe_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_MID), placement, face,
                                   surface_placement);
}
Vector3 *he_surface_safe_normal_at_end(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                       const Face *face, const Transform *surface_placement) {
  return he_surface_safe_normal_at(out, half_edge, half_edge_spot_param(half_edge, SPOT_END), placement, face,
                                   surface_placement);
}
Vector3 *edge_surface_safe_normal_at_start(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                           const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return edge_surface_safe_normal_at(out, edge, edge_spot_param(edge, SPOT_START), placement, face,
                                     surface_placement, hint_source);
}
Vector3 *edge_surface_safe_normal_at_mid(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                         const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return edge_surface_safe_normal_at(out, edge, edge_spot_param(edge, SPOT_MID), placement, face,
                                     surface_placement, hint_source);
}
Vector3 *edge_surface_safe_normal_at_end(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                         const Transform *surface_placement, const ParamCurveDef *hint_source) {
  return edge_surface_safe_normal_at(out, edge, edge_spot_param(edge, SPOT_END), placement, face,
                                     surface_placement, hint_source);
}

double he_normal_curvature_at(const HalfEdge *half_edge, double t, const Transform *placement, const Face *face,
                              const Transform *surface_placement) {
  // Both failures carry one code here, so a caller cannot tell a missing loop from a loop without
  // a face.
  const Face *evaluated =
      half_edge_face(half_edge, face, MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE, MSG_HALF_EDGE_NO_FACE_FOR_CURVATURE);
  // One flag drives both the sign of the parameter and the direction of the tangent; the two must
  // change together for the query to describe travel along the half-edge.
  const int reversed = half_edge->sense == 1 ? 1 : 0;
  const ParamCurveDef hint_source = edge_wise_param_curve(half_edge);
  return edge_normal_curvature_at(half_edge_edge(half_edge), reversed != 0 ? -t : t, placement, evaluated,
                                  surface_placement, reversed, &hint_source);
}
double he_normal_curvature_at_start(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement) {
  return he_normal_curvature_at(half_edge, half_edge_spot_param(half_edge, SPOT_START), placement, face,
                                surface_placement);
}
double he_normal_curvature_at_mid(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                  const Transform *surface_placement) {
  return he_normal_curvature_at(half_edge, half_edge_spot_param(half_edge, SPOT_MID), placement, face,
                                surface_placement);
}
double he_normal_curvature_at_end(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                  const Transform *surface_placement) {
  return he_normal_curvature_at(half_edge, half_edge_spot_param(half_edge, SPOT_END), placement, face,
                                surface_placement);
}
// The reversed flag turns only the tangent. The spot stays at the edge's start, so a caller
// following a backwards half-edge has to pick the opposite end itself.
double edge_normal_curvature_at_start(Edge *edge, const Transform *placement, const Face *face,
                                      const Transform *surface_placement, int reversed, const ParamCurveDef *hint_source) {
  return edge_normal_curvature_at(edge, edge_spot_param(edge, SPOT_START), placement, face, surface_placement,
                                  reversed, hint_source);
}
double edge_normal_curvature_at_mid(Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, int reversed, const ParamCurveDef *hint_source) {
  return edge_normal_curvature_at(edge, edge_spot_param(edge, SPOT_MID), placement, face, surface_placement,
                                  reversed, hint_source);
}
double edge_normal_curvature_at_end(Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, int reversed, const ParamCurveDef *hint_source) {
  return edge_normal_curvature_at(edge, edge_spot_param(edge, SPOT_END), placement, face, surface_placement,
                                  reversed, hint_source);
}

namespace {

// The curve interrogation layer below reaches these queries through its hooks, which
// hold nothing until this runs at load.
struct InstallHalfEdgeSurfaceHooks {
  // Runs while static objects are initialised. The order between source files is not fixed by the
  // language, so another file's static initialiser may still find the hooks empty. The safe normal
  // is not hooked.
  InstallHalfEdgeSurfaceHooks() {
    g_he_surface_normal_at = he_surface_normal_at;
    g_he_normal_curvature_at = he_normal_curvature_at;
  }
} g_install_half_edge_surface_hooks;

}  // namespace
