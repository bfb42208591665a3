/*
 * Builds the topology of small test shapes by hand: points become vertices, vertices and curves
 * become edges, and rings of half-edges become the loops of faces. Each builder returns a list of
 * faces, which body_of_faces chains into one shell, region and body. Where two faces meet they
 * share one Edge and use it with opposite senses, which ties the shape together. Face senses on
 * curved sides are mostly worked out by evaluating the surface normal, not assumed. Everything is
 * allocated with new and nothing is freed here.
 */
#include "tests/faceter/model/facet_test_bodies.h"

#include <cmath>
#include <map>
#include <utility>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "geometry/spline/spline_surface_def.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

// A loop of the half-edges in order, each (edge, sense).
Loop *ring(const std::vector<std::pair<Edge *, int>> &uses, Loop *next = nullptr) {
  // The list must hold at least one use, since the links that close the ring go through last.
  HalfEdge *first = nullptr, *last = nullptr;
  for (auto [edge, sense] : uses) {
    last = new HalfEdge(edge, sense, last, nullptr);
    if (first == nullptr) first = last;
  }
  // The loop above passes each half-edge its predecessor, but the first had none yet. These two
  // links join the ends, and a ring of one half-edge ends up pointing to itself.
  last->set_next(first);
  first->set_previous(last);
  return new Loop(first, next);
}

Edge *join(Vertex *a, Vertex *b, CurveEntity *curve) {
  Edge *edge = new Edge(a, b, curve, 0);
  a->add_edge(edge);
  // A closed edge such as a full circle starts and ends at the same vertex and is registered there
  // once.
  if (b != a) b->add_edge(edge);
  return edge;
}

// The sense that makes a face on the cylinder (u along z, v about it) face away from its axis
// (outward) or towards it.
int cylinder_sense(const SurfaceEntity *surface, bool outward) {
  const Param2 at(0.0, 0.0);
  Point3 p;
  UnitVector3 n;
  surface->definition()->point_at_param(&p, &at);
  surface->definition()->normal_at_param(&n, &at);
  // The z part is left out: the sign of the dot product in the xy plane tells whether the normal
  // points away from the z axis.
  const bool out = n.x * p.x + n.y * p.y > 0.0;
  // Sense 0 keeps the surface normal and 1 reverses it. A normal pointing away from the axis gives
  // 0 when outward is wanted and 1 when it is not.
  return out == outward ? 0 : 1;
}

}  // namespace

// The list must not be empty, as its first face heads the shell. The faces are linked through
// their next pointers in list order, so a face should go into one body only.
BuiltBody body_of_faces(const std::vector<Face *> &faces) {
  for (size_t i = 0; i + 1 < faces.size(); ++i) faces[i]->set_next(faces[i + 1]);
  Shell *shell = new Shell(faces.front(), nullptr, nullptr);
  Region *region = new Region(shell, nullptr);
  return {new Body(region), faces};
}

// The closed cylinder has two vertices and three edges: a circle at each end and a straight seam
// between them. The result is ordered side, floor, roof.
std::vector<Face *> cylinder_build(double r, double h, bool inward) {
  Vertex *bottom = new Vertex(new PointEntity(r, 0, 0));
  Vertex *top = new Vertex(new PointEntity(r, 0, h));
  const Point3 origin(0, 0, 0), lid(0, 0, h);
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  const Vector3 major(r, 0, 0);
  Edge *low = join(bottom, bottom, new EllipseCurve(&origin, &up, &major, 1.0));
  Edge *high = join(top, top, new EllipseCurve(&lid, &up, &major, 1.0));
  const Point3 seam_start(r, 0, 0);
  Edge *seam = join(bottom, top, new LineCurve(&seam_start, &up));
  // The flag changes only the sign of the last surface argument. The sense below is taken from the
  // evaluated normal, so the side faces away from the axis in both cases.
  auto *side_surface = new ConeSurface(&origin, &up, &major, 1.0, 0.0, inward ? -1.0 : 1.0);
  // The walk goes round the low circle, up the seam, back round the high circle and down the seam.
  // The seam is thus used twice by this one face, while each circle's other use belongs to the
  // floor or the roof.
  Face *side = new Face(ring({{low, 0}, {seam, 0}, {high, 1}, {seam, 1}}), nullptr, side_surface,
                        cylinder_sense(side_surface, true));
  Face *floor = new Face(ring({{low, 1}}), nullptr, new PlaneSurface(&origin, &down), 0);
  Face *roof = new Face(ring({{high, 0}}), nullptr, new PlaneSurface(&lid, &up), 0);
  return {side, floor, roof};
}

// Half a cylinder, cut by a plane through its axis; turn is the angle in radians at which the arcs
// start. With turn 0 the arcs run from (r, 0) to (-r, 0) through positive y, and the flat face
// looks along negative y. The result is ordered side, floor, roof, flat.
std::vector<Face *> half_cylinder_build(double r, double h, double turn) {
  const double c = std::cos(turn), s = std::sin(turn);
  const Point3 origin(0, 0, 0), lid(0, 0, h), start_low(r * c, r * s, 0), end_low(-r * c, -r * s, 0);
  const UnitVector3 up(0, 0, 1), down(0, 0, -1), start_to_end(-c, -s, 0), end_to_start(c, s, 0), back(s, -c, 0);
  const Vector3 start_radius(r * c, r * s, 0), reference(r, 0, 0);
  Vertex *start_bottom = new Vertex(new PointEntity(start_low)), *end_bottom = new Vertex(new PointEntity(end_low));
  Vertex *start_top = new Vertex(new PointEntity(r * c, r * s, h)), *end_top = new Vertex(new PointEntity(-r * c, -r * s, h));
  // The arcs run counter-clockwise about z from the angle turn to turn + pi.
  Edge *low = join(start_bottom, end_bottom, new EllipseCurve(&origin, &up, &start_radius, 1.0));
  Edge *high = join(start_top, end_top, new EllipseCurve(&lid, &up, &start_radius, 1.0));
  Edge *start_line = join(start_bottom, start_top, new LineCurve(&start_low, &up));
  Edge *end_line = join(end_bottom, end_top, new LineCurve(&end_low, &up));
  Edge *floor_line = join(start_bottom, end_bottom, new LineCurve(&start_low, &start_to_end));
  // The base point of this line is the lid's centre, midway between its two vertices, whereas the
  // floor line starts from its own start vertex.
  Edge *roof_line = join(end_top, start_top, new LineCurve(&lid, &end_to_start));
  // The reference direction stays on x whatever turn is, so turn moves the face round the
  // surface's own parameters. With turn at -pi/2 the side lies across the reference direction
  // instead of starting at it.
  auto *side_surface = new ConeSurface(&origin, &up, &reference, 1.0, 0.0, 1.0);
  Face *side = new Face(ring({{low, 0}, {end_line, 0}, {high, 1}, {start_line, 1}}), nullptr, side_surface,
                        cylinder_sense(side_surface, true));
  Face *floor = new Face(ring({{low, 1}, {floor_line, 0}}), nullptr, new PlaneSurface(&origin, &down), 0);
  Face *roof = new Face(ring({{high, 0}, {roof_line, 0}}), nullptr, new PlaneSurface(&lid, &up), 0);
  // The flat face walks the floor line backwards, up the start line, along the roof line backwards
  // and down the end line, which is the opposite sense to each edge's other use.
  Face *flat = new Face(ring({{floor_line, 1}, {start_line, 0}, {roof_line, 1}, {end_line, 1}}), nullptr,
                        new PlaneSurface(&origin, &back), 0);
  return {side, floor, roof, flat};
}

// A cone standing on a circle of radius r in the plane z = 0, with its sides at 45 degrees. Which
// side of the plane the apex falls on is read from the surface, so the height handed back is
// signed and may be negative.
std::vector<Face *> cone_build(double r, double *height) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  const Vector3 major(r, 0, 0);
  const double half = std::sqrt(0.5);
  auto *side_surface = new ConeSurface(&origin, &up, &major, 1.0, half, half);
  // The apex is where the rulings meet: the far end of u, where the surface collapses.
  const SurfaceDef *cone = side_surface->definition();
  double apex_u = 0.0;
  // The distance along a ruling from rim to apex is r / half. The candidates cover u as a length
  // and u in units of r, in both directions: for r = 2 they are about 2.83, -2.83, 1.41 and -1.41.
  // The one where the surface collapses is kept.
  for (double u : {1.0 / half * r, -1.0 / half * r, 1.0 / half, -1.0 / half})
    if (cone->is_degenerate_at_u(u)) apex_u = u;
  Point3 apex;
  const Param2 apex_uv(apex_u, 0.0);
  cone->point_at_param(&apex, &apex_uv);
  *height = apex.z;
  Vertex *rim = new Vertex(new PointEntity(r, 0, 0));
  Vertex *tip = new Vertex(new PointEntity(apex.x, apex.y, apex.z));
  Edge *base = join(rim, rim, new EllipseCurve(&origin, &up, &major, 1.0));
  // The apex is an edge without a curve that starts and ends at the tip. It forms a loop of its
  // own on the side face, so no seam edge joins it to the rim.
  Edge *point = new Edge(tip, tip, nullptr, 0);
  tip->add_edge(point);
  const Param2 at(0.0, 0.0);
  Point3 p;
  UnitVector3 n;
  cone->point_at_param(&p, &at);
  cone->normal_at_param(&n, &at);
  const int side_sense = n.x * p.x + n.y * p.y > 0.0 ? 0 : 1;
  // The circle runs counter-clockwise about z: the face above it uses it forwards.
  const int above = apex.z > 0.0 ? 1 : 0;
  // With the apex below the plane, the base circle's two senses swap and the floor faces up
  // instead of down, so the faces still point out of the solid.
  Face *side = new Face(ring({{base, above ? 0 : 1}}, ring({{point, 0}})), nullptr, side_surface, side_sense);
  Face *floor = new Face(ring({{base, above ? 1 : 0}}), nullptr, new PlaneSurface(&origin, above ? &down : &up), 0);
  return {side, floor};
}

// A block of a by b by c with one corner at the origin and a round hole of radius r through its
// middle along z. The radius must stay below half of a and half of b, or the hole would cut the
// block's sides. The six block faces come first and the hole's face last.
std::vector<Face *> holed_block_build(double a, double b, double c, double r) {
  Vertex *corners[CubeModel::VERTEX_COUNT];
  Point3 at[CubeModel::VERTEX_COUNT];
  for (int i = 0; i < CubeModel::VERTEX_COUNT; ++i) {
    // The bits of the corner number choose the coordinates: bit 0 is x, bit 1 is y and bit 2 is z.
    // Corner 5 is therefore (a, 0, c).
    at[i] = Point3((i & 1) * a, ((i >> 1) & 1) * b, ((i >> 2) & 1) * c);
    corners[i] = new Vertex(new PointEntity(at[i]));
  }
  const Point3 centre(a / 2, b / 2, 0), lid(a / 2, b / 2, c), seam_start(a / 2 + r, b / 2, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(r, 0, 0);
  Vertex *bottom = new Vertex(new PointEntity(seam_start));
  Vertex *top = new Vertex(new PointEntity(a / 2 + r, b / 2, c));
  Edge *low = join(bottom, bottom, new EllipseCurve(&centre, &up, &major, 1.0));
  Edge *high = join(top, top, new EllipseCurve(&lid, &up, &major, 1.0));
  Edge *seam = join(bottom, top, new LineCurve(&seam_start, &up));
  auto *hole_surface = new ConeSurface(&centre, &up, &major, 1.0, 0.0, 1.0);
  // The hole faces its axis: its loop is the outward cylinder's walked backwards.
  Face *hole = new Face(ring({{seam, 0}, {high, 0}, {seam, 1}, {low, 1}}), nullptr, hole_surface,
                        cylinder_sense(hole_surface, false));
  std::map<std::pair<int, int>, Edge *> edge_of;
  std::vector<Face *> faces;
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    std::vector<std::pair<Edge *, int>> uses;
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) {
      const int p = CUBE_FACE_CORNERS[f][k], q = CUBE_FACE_CORNERS[f][(k + 1) % CubeModel::CORNERS_PER_FACE];
      // The smaller corner number goes first, so the two faces that meet along an edge look up the
      // same entry although they walk it in opposite directions.
      const std::pair<int, int> key(std::min(p, q), std::max(p, q));
      // The reference is to the map's own slot, which is null on first lookup, so assigning to
      // edge below also stores it for the second face.
      Edge *&edge = edge_of[key];
      if (edge == nullptr) {
        const Point3 &from = at[key.first], &to = at[key.second];
        const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
        edge = join(corners[key.first], corners[key.second], new LineCurve(&from, &direction));
      }
      // An edge runs from its lower corner number to its higher one. A face going from corner 3 to
      // corner 1 finds key (1, 3) and uses the edge with sense 1.
      uses.push_back({edge, p == key.first ? 0 : 1});
    }
    // The faces come in pairs across z, y and x, the lower side of each pair first; the floor's
    // and roof's inner loops run the hole's circles against their outer loops.
    Loop *inner = f == 0 ? ring({{low, 0}}) : f == 1 ? ring({{high, 1}}) : nullptr;
    const int pair = f / 2;
    const double side = f % 2 == 0 ? -1.0 : 1.0;
    // Face 3 has pair 1 and side 1.0, which gives the normal (0, 1, 0). This relies on
    // CUBE_FACE_CORNERS listing the faces in that same order.
    const UnitVector3 normal(pair == 2 ? side : 0.0, pair == 1 ? side : 0.0, pair == 0 ? side : 0.0);
    faces.push_back(new Face(ring(uses, inner), nullptr, new PlaneSurface(&at[CUBE_FACE_CORNERS[f][0]], &normal), 0));
  }
  faces.push_back(hole);
  return faces;
}

// A torus closes on itself in both directions, so its single face needs no loop, edge or vertex.
std::vector<Face *> torus_build(double major, double minor) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return {new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, major, minor), 0)};
}

// The outer band of a torus between the angles -a and a round the tube, bounded by two full
// circles with no seam between them. For major 3, minor 1 and a = pi/6 the circles have radius
// about 3.87 and lie at z = -0.5 and 0.5. Each circle is used once, so the band is an open sheet.
std::vector<Face *> torus_band_build(double major, double minor, double a) {
  const double rho = major + minor * std::cos(a), z = minor * std::sin(a);
  const Point3 low_centre(0, 0, -z), high_centre(0, 0, z), origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 axis(0, 0, 1), major_axis(rho, 0, 0);
  Vertex *bottom = new Vertex(new PointEntity(rho, 0, -z));
  Vertex *top = new Vertex(new PointEntity(rho, 0, z));
  Edge *low = join(bottom, bottom, new EllipseCurve(&low_centre, &up, &major_axis, 1.0));
  Edge *high = join(top, top, new EllipseCurve(&high_centre, &up, &major_axis, 1.0));
  auto *surface = new TorusSurface(&origin, &axis, major, minor);
  // Facing out of the tube the band lies to the left of the low circle run counter-clockwise
  // about z, and to the right of the high one.
  const Param2 at(0.0, 0.0);
  Point3 p;
  UnitVector3 n;
  surface->definition()->point_at_param(&p, &at);
  surface->definition()->normal_at_param(&n, &at);
  const double spine = major / std::hypot(p.x, p.y);  // towards the tube's centre line
  // Scaling x and y by 1 - spine leaves the offset from the tube's centre line. For p = (4, 0, 0)
  // and major 3, spine is 0.75 and the offset is (1, 0, 0). A positive dot product means the
  // normal already leaves the tube.
  const double out = n.x * p.x * (1.0 - spine) + n.y * p.y * (1.0 - spine) + n.z * p.z;
  return {new Face(ring({{low, 0}}, ring({{high, 1}})), nullptr, surface, out > 0.0 ? 0 : 1)};
}

// Two faces side by side on the same spline surface, split at u = 0.5 and both covering v from 0
// to 2. The corners are evaluated on the surface and indexed by u, then v.
std::vector<Face *> saddle_pair_build() {
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const double us[3] = {0.0, 0.5, 1.0}, vs[2] = {0.0, 2.0};
  Vertex *corners[3][2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      Point3 p;
      const Param2 uv(us[i], vs[j]);
      saddle.point_at_param(&p, &uv);
      corners[i][j] = new Vertex(new PointEntity(p));
    }
  auto point_of = [](const Vertex *vertex) { return vertex->point->position; };
  Edge *sides[3], *bottoms[2], *tops[2];
  // The edges across v are straight lines between corners, which fits only a surface that is
  // itself straight along v there. The two corners must differ, because their distance is the
  // divisor.
  for (int i = 0; i < 3; ++i) {
    const Point3 a = point_of(corners[i][0]), b = point_of(corners[i][1]);
    const double length = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    const UnitVector3 along((b.x - a.x) / length, (b.y - a.y) / length, (b.z - a.z) / length);
    sides[i] = join(corners[i][0], corners[i][1], new LineCurve(&a, &along));
  }
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      Point3 p0, p2;
      Vector3 d[2];
      const Param2 start(us[i], vs[j]), end(us[i + 1], vs[j]);
      saddle.evaluate(&start, &p0, d, nullptr);
      const Vector3 &du = d[0];
      saddle.point_at_param(&p2, &end);
      // A quadratic Bezier curve leaves its first point with twice the vector to its middle point.
      // Over a u span of 0.5 that derivative is 0.5 * du, so the middle point is p0 + 0.25 * du.
      // The edge matches the surface when the surface is at most quadratic in u.
      const double h = 0.5 * (us[i + 1] - us[i]);
      const double points[9] = {p0.x, p0.y, p0.z, p0.x + h * du.x, p0.y + h * du.y, p0.z + h * du.z,
                                p2.x, p2.y, p2.z};
      const double knots[2] = {0.0, 1.0};
      SplCurve *spl = spl_curve_from_arrays(3, 0, 2, 1, 1, 0, points, knots);
      const SplineCurveDef def(SplineCurveData::make(spl, CLOSURE_OPEN), 0.0, nullptr, nullptr, nullptr, nullptr);
      (j == 0 ? bottoms : tops)[i] = join(corners[i][j], corners[i + 1][j], new SplineCurve(&def));
    }
  std::vector<Face *> faces;
  // Both faces are walked the same way round, so sides[1] is used forwards by the first face and
  // backwards by the second. The other edges have a single use and form the open rim.
  for (int i = 0; i < 2; ++i)
    faces.push_back(new Face(ring({{bottoms[i], 0}, {sides[i + 1], 0}, {tops[i], 1}, {sides[i], 1}}), nullptr,
                             new SplineSurface(&saddle), 0));
  return faces;
}
