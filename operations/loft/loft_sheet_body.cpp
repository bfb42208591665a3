/*
 * Turns a spline surface into a sheet body. The surface is cut at the u and v breaks into a grid
 * of patches, and each patch becomes a face with its own vertices, edges, parameter curves and a
 * ring of four half-edges. The faces are chained into one shell, and only then are neighbouring
 * sides stitched together and collapsed sides removed. Sides are found by their position in the
 * ring, so removal has to come last: it shifts the positions of the sides that follow.
 */
#include "operations/loft/loft_sheet_body.h"

#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/entities/spline_surface.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "operations/loft/loft_section.h"
#include "operations/loft/loft_trace.h"
#include "operations/loft/spline_surface_ref.h"
#include "operations/stitching/stitch_join.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Side curves and parameter curves run over this range.
constexpr double SIDE_PARAM_ZERO = 0.0;
constexpr double SIDE_PARAM_ONE = 1.0;
// Corner k is where side k starts; the side ends at corner (k + 1) % 4, so side 3 returns to
// corner 0.
constexpr int SIDE_COUNT = 4;
// A face's sides in ring order: 0 along v start, 1 along u end, 2 along v end backwards, 3
// along u start backwards.
constexpr int SIDE_V_START = 0;
constexpr int SIDE_U_END = 1;
constexpr int SIDE_V_END = 2;
constexpr int SIDE_U_START = 3;

SplineSurfaceRef *ref_at(GenericArray &refs, int i) { return static_cast<SplineSurfaceRef *>(refs.get(i)); }

// Corners are surface parameters held as points, with u in x and v in y.
Param2 corner(GenericArray &corners, int k) {
  const HomogeneousPoint &c = *homogeneous_array_point(corners, k);
  return Param2(c.x(), c.y());
}

// Sides 0 and 2 run along u at constant v; 1 and 3 along v at constant u.
bool side_runs_along_u(int side) { return side % 2 == 0; }

// The side's constant parameter: v of its corner for sides along u, else u.
double side_level(GenericArray &corners, int side) {
  // The side's start corner is enough, since the level is the same at both ends. With corners
  // (0,0), (1,0), (1,1), (0,1), side 1 gives u = 1 and side 3 gives u = 0.
  const Param2 c = corner(corners, side);
  return side_runs_along_u(side) ? c.v : c.u;
}

const Point3 &vertex_point(const Vertex *v) { return v->point->position; }

// The half-edge on the other end of h's edge from h's vertex v takes w in its place.
void replace_vertex_on(HalfEdge *h, Vertex *from, Vertex *to) {
  if (h == nullptr || h->edge == nullptr) return;
  Edge *e = h->edge;
  // Both ends are tested, because an edge that closes on itself has the vertex at each end.
  if (e->start_vertex == from) e->set_start_vertex(to);
  if (e->end_vertex == from) e->set_end_vertex(to);
}

// Unlinks h from its loop ring and loses it; the loop's first half-edge moves on when it was h.
void unlink_half_edge(HalfEdge *h) {
  Loop *loop = h->loop();
  // The neighbours are read and relinked before h is lost. If h is alone in its ring, the loop is
  // left with no first half-edge.
  HalfEdge *previous = h->previous, *next = h->next;
  if (loop != nullptr && loop->first_half_edge == h) loop->set_first_half_edge(next != h ? next : nullptr);
  if (previous != nullptr && previous != h) previous->set_next(next);
  if (next != nullptr && next != h) next->set_previous(previous);
  h->lose();
}

// Joins b onto a (a's edge keeping), through the stitching of coincident edges or, for sides
// without curve, by merging the degenerate half-edges.
void stitch_sides(HalfEdge *keep, HalfEdge *join, Body *body) {
  // Only keep's edge is tested, so both sides must be collapsed or neither. In the degenerate case
  // the merge moves keep onto join, and it is join's edge and start vertex that survive.
  if (keep->edge != nullptr && keep->edge->curve != nullptr)
    body_stitch_join_edges(keep, join, body, 1);
  else
    loft_merge_degenerate_half_edges(keep, join);
}

}  // namespace

// Counts k steps from the loop's first half-edge, so k equals the side number only while the ring
// still has its four half-edges. Once side 2 is gone, k = 2 finds side 3.
HalfEdge *loft_face_half_edge(Face *face, int k) {
  HalfEdge *h = face->first_loop->first_half_edge;
  for (int i = 0; i < k && h != nullptr; ++i) h = h->next;
  return h;
}

// Corners that coincide in space share one vertex. If side 2 is collapsed, corners 2 and 3
// evaluate to the same point and out[3] is set to out[2], which later makes that side's edge start
// and end at one vertex.
void loft_patch_vertices(Vertex *out[4], SplineSurfaceRef &strip, GenericArray &corners) {
  HomogeneousPoint points[SIDE_COUNT];
  for (int k = 0; k < SIDE_COUNT; ++k) {
    points[k] = strip.point_at(*homogeneous_array_point(corners, k));
    out[k] = nullptr;
    for (int e = 0; e < k && out[k] == nullptr; ++e)
      if (homogeneous_points_equal(points[k], points[e])) out[k] = out[e];
    if (out[k] == nullptr) {
      Point3 p;
      out[k] = new Vertex(new PointEntity(points[k].cartesian(p)));
    }
  }
}

Edge *loft_patch_side_edge(SplineSurfaceData *surface, GenericArray &corners, int side, Vertex *start, Vertex *end,
                           int sense) {
  const double level = side_level(corners, side);
  SplineCurveData *curve = side_runs_along_u(side) ? SplineCurveData::from_surface_at_v(surface, level)
                                                   : SplineCurveData::from_surface_at_u(surface, level);
  // The parameter curves run over [0, 1] as well, so equal parameters on the edge and on its
  // parameter curve mean the same place.
  SplineCurveData::map_range(SIDE_PARAM_ZERO, SIDE_PARAM_ONE, curve);
  const SplineCurveDef definition(curve, 0.0, nullptr, nullptr, nullptr, nullptr);
  // The curve follows increasing surface parameter whatever the side, so sense is what records
  // that sides 2 and 3 run from start to end against it.
  return new Edge(start, end, new SplineCurve(&definition), sense);
}

HalfEdge *loft_patch_half_edges(SplineSurfaceRef &strip, GenericArray &corners) {
  Vertex *vertices[SIDE_COUNT];
  loft_patch_vertices(vertices, strip, corners);
  // Read, not handed out: the face made afterwards takes the surface over.
  SplineSurfaceData *surface = strip.data();
  // These flags describe this patch alone: a closed surface that was cut in that direction gives
  // open patches, whose seam is not handled here.
  const bool closed_u = SplineSurfaceData::closed_u(surface) != 0;
  const bool closed_v = SplineSurfaceData::closed_v(surface) != 0;
  Edge *edges[SIDE_COUNT];
  HalfEdge *half_edges[SIDE_COUNT];
  for (int k = 0; k < SIDE_COUNT; ++k) {
    const int c = (k + 1) % SIDE_COUNT;
    const int sense = k > 1 ? 1 : 0;
    // A closed surface's seam is one edge used twice.
    const bool seam = (k == SIDE_U_START && closed_u) || (k == SIDE_V_END && closed_v);
    // The shared edge already exists, since side 1 is made before side 3 and side 0 before side 2.
    // The ring passes along it the opposite way the second time, hence the half-edge's different
    // sense argument below.
    if (seam)
      edges[k] = edges[k == SIDE_U_START ? SIDE_U_END : SIDE_V_START];
    else if (strip.side_is_degenerate(k))
      edges[k] = new Edge(vertices[k], vertices[c], nullptr, sense);
    else
      edges[k] = loft_patch_side_edge(surface, corners, k, vertices[k], vertices[c], sense);
    half_edges[k] = new HalfEdge(edges[k], seam ? 1 : 0, k > 0 ? half_edges[k - 1] : nullptr, nullptr);
  }
  // The loop only hands each half-edge its predecessor; the link between last and first is made
  // here to close the ring.
  half_edges[SIDE_COUNT - 1]->set_next(half_edges[0]);
  half_edges[0]->set_previous(half_edges[SIDE_COUNT - 1]);
  for (int k = 0; k < SIDE_COUNT; ++k) {
    Edge *own = edges[k], *before = edges[(k + SIDE_COUNT - 1) % SIDE_COUNT];
    // An edge is added only if the vertex knows neither the side starting here nor the one ending
    // here, which avoids double entries where corners share a vertex. Sides without a curve are
    // not recorded.
    if (!vertices[k]->has_edge(own) && !vertices[k]->has_edge(before) && own->curve != nullptr)
      vertices[k]->add_edge(own);
  }
  return half_edges[0];
}

void loft_patch_param_sides(LoftSection out[4], GenericArray &corners) {
  for (int k = 0; k < SIDE_COUNT; ++k) {
    out[k].make_line(*homogeneous_array_point(corners, k), *homogeneous_array_point(corners, (k + 1) % SIDE_COUNT),
                     0);
    // Sides 2 and 3 run against increasing surface parameter: turned, and back onto [0, 1].
    if (k == SIDE_V_END || k == SIDE_U_START) {
      // Side 2 from (1,1) to (0,1) becomes (0,1) to (1,1), the direction of the edge's curve.
      // Attaching reverses the finished curve entity again, so that it follows the ring.
      out[k].reverse();
      out[k].knots().map_range(out[k].degree(), SIDE_PARAM_ZERO, SIDE_PARAM_ONE);
    }
  }
}

// Walks the ring and the sides array in step, so first must be side 0.
void loft_patch_attach_param_curves(HalfEdge *first, LoftSection sides[4], SplineSurfaceDef &surface) {
  HalfEdge *h = first;
  for (int k = 0; k < SIDE_COUNT && h != nullptr; ++k, h = h->next) {
    ParamCurveData *line = sides[k].to_param_curve_data();
    Edge *edge = h->edge;
    if (edge->curve != nullptr && edge->start_vertex != nullptr && edge->end_vertex != nullptr) {
      Vector3 gap;
      // A straight line between two parameter corners is open in itself; whether it counts as
      // closed is decided by the edge's end vertices meeting in space, and its curve then chooses
      // between periodic and closed.
      if (vec3_length(point3_diff(gap, vertex_point(edge->start_vertex), vertex_point(edge->end_vertex))) <
          g_resolution) {
        if (edge->curve->definition()->is_periodic())
          ParamCurveData::mark_periodic(line);
        else
          ParamCurveData::mark_closed(line);
      }
    }
    const ParamCurveDef definition(line, 0.0, &surface);
    ParamCurveEntity *entity = new ParamCurveEntity(&definition);
    // Sides 2 and 3 run against increasing surface parameter.
    if (k > 1) entity->reverse();
    // Stored on the half-edge, not the edge: a seam edge has two half-edges, and each needs its
    // own line at opposite ends of the parameter range.
    h->set_param_curve(entity);
  }
}

Face *loft_patch_face(SplineSurfaceRef &strip) {
  GenericArray corners;
  strip.corner_params(corners);
  HalfEdge *first = loft_patch_half_edges(strip, corners);
  LoftSection sides[SIDE_COUNT];
  loft_patch_param_sides(sides, corners);
  // The strip gives up its surface here, so the corners and edges that are computed from it come
  // first.
  SplineSurfaceDef definition(strip.take_data());
  loft_patch_attach_param_curves(first, sides, definition);
  Loop *loop = new Loop(first, nullptr);
  return new Face(loop, nullptr, new SplineSurface(&definition), 0);
}

void loft_merge_degenerate_half_edges(HalfEdge *a, HalfEdge *b) {
  loft_trace(LOFT_TRACE_STEPS, "loft_merge_degenerate_half_edges: %p onto %p", static_cast<void *>(a),
             static_cast<void *>(b));
  Edge *old_edge = a->edge;
  // Edge and vertices are noted before set_edge attaches a to b's edge.
  Vertex *old_vertex = a->start_vertex();
  Vertex *new_vertex = b->start_vertex();
  a->set_edge(b->edge);
  a->set_partner(b);
  b->set_partner(a);
  // The sides next to a still end at its old vertex and are moved to b's, so that the old edge and
  // vertex can be lost afterwards.
  if (old_vertex != new_vertex) {
    replace_vertex_on(a->previous, old_vertex, new_vertex);
    replace_vertex_on(a->next, old_vertex, new_vertex);
  }
  if (old_edge != nullptr && old_edge != b->edge) old_edge->lose();
  if (old_vertex != nullptr && old_vertex != new_vertex) old_vertex->lose();
}

// Takes a side without a curve out of the ring, leaving three half-edges of four; a side with a
// curve is left as it is. The vertex stays, because the neighbouring sides now meet there.
void loft_remove_degenerate_side(Face *face, int k) {
  HalfEdge *h = loft_face_half_edge(face, k);
  if (h == nullptr || h->edge == nullptr || h->edge->curve != nullptr) return;
  loft_trace(LOFT_TRACE_STEPS, "loft_remove_degenerate_side: side %d", k);
  Edge *edge = h->edge;
  Vertex *vertex = edge->start_vertex;
  // The vertex is pointed at a surviving edge before its present one is lost.
  if (vertex != nullptr && h->next != nullptr && h->next != h) vertex->set_edge(h->next->edge);
  HalfEdge *partner = h->partner != h ? h->partner : nullptr;
  unlink_half_edge(h);
  // The half-edge across the side uses the same edge, so it has to leave its own ring before the
  // edge is lost.
  if (partner != nullptr) {
    if (vertex != nullptr && partner->next != nullptr && partner->next != partner &&
        !vertex->has_edge(partner->next->edge))
      vertex->add_edge(partner->next->edge);
    unlink_half_edge(partner);
  }
  edge->lose();
}

Body *loft_sheet_body_from_surface(SplineSurfaceRef &surface, KnotArray *u_breaks, KnotArray *v_breaks) {
  if (!surface.is_filled()) return nullptr;
  loft_trace(LOFT_TRACE_STEPS, "loft_sheet_body_from_surface: %d x %d control points", surface.count_u(),
             surface.count_v());
  // Asked of the whole surface, since a patch cut in v no longer shows that it was closed.
  const bool closed_v = SplineSurfaceData::closed_v(surface.data()) != 0;
  GenericArray u_strips;
  surface.split_u(u_strips, u_breaks);
  const int nu = u_strips.count();
  std::vector<GenericArray> pieces(nu);
  // Each strip is cut at the same v breaks, so the count from the first one serves for all: one u
  // cut and two v cuts give a 2 by 3 grid of six faces.
  for (int i = 0; i < nu; ++i) ref_at(u_strips, i)->split_v(pieces[i], v_breaks);
  const int nv = pieces[0].count();
  loft_trace(LOFT_TRACE_DETAIL, "loft_sheet_body_from_surface: %d u cuts, %d v cuts", nu - 1, nv - 1);
  std::vector<std::vector<Face *>> faces(nu, std::vector<Face *>(nv, nullptr));
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) faces[i][j] = loft_patch_face(*ref_at(pieces[i], j));
  // The faces in row order, one shell, one region.
  Face *previous = nullptr;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      if (previous != nullptr) previous->set_next(faces[i][j]);
      previous = faces[i][j];
    }
  // The shell is given just the first face; the others hang on it through the chain built above.
  Shell *shell = new Shell(faces[0][0], nullptr, nullptr);
  Body *body = new Body(new Region(shell, nullptr));
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      // Each patch is joined only to its next neighbour in v and in u, so no pair is stitched
      // twice: a 2 by 3 grid takes four joins in v and three in u.
      if (j + 1 < nv)
        stitch_sides(loft_face_half_edge(faces[i][j + 1], SIDE_V_START), loft_face_half_edge(faces[i][j], SIDE_V_END),
                     body);
      if (i + 1 < nu)
        stitch_sides(loft_face_half_edge(faces[i + 1][j], SIDE_U_START), loft_face_half_edge(faces[i][j], SIDE_U_END),
                     body);
    }
  // With a single patch in v, the seam is already one shared edge from loft_patch_half_edges.
  if (closed_v && nv > 1)
    for (int i = 0; i < nu; ++i)
      stitch_sides(loft_face_half_edge(faces[i][nv - 1], SIDE_V_END), loft_face_half_edge(faces[i][0], SIDE_V_START),
                   body);
  // Sides collapsed to a point lose their half-edges, except where a closed surface's seam
  // still joins the last strip to the first.
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      if (nv > 1) {
        // The end side goes before the start side: removing side 0 first would shift side 2 to
        // another position.
        if (!(j == nv - 1 && closed_v)) loft_remove_degenerate_side(faces[i][j], SIDE_V_END);
        // Start sides further along have gone already, as partners of the previous patch's end
        // side.
        if (j == 0) loft_remove_degenerate_side(faces[i][j], SIDE_V_START);
      } else {
        if (!closed_v) loft_remove_degenerate_side(faces[i][j], SIDE_V_END);
        loft_remove_degenerate_side(faces[i][j], SIDE_V_START);
      }
    }
  return body;
}
