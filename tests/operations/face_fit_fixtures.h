#pragma once
// Faces on spline surfaces for the tests of fitting face surfaces to their loops: one loop of line
// edges whose half-edges carry parameter segments, and a band of the sphere across its seam.

#include <utility>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace face_fit_fixture {

inline Point3 point_at(const SurfaceDef &surface, const Param2 &uv) {
  Point3 p;
  surface.evaluate(&uv, &p, nullptr, nullptr);
  return p;
}

// A face on the surface bounded by one loop through the corners, each side a line edge of its own
// whose half-edge carries the parameter segment given for it over the edge's range.
struct SplineFace {
  Face *face = nullptr;
  std::vector<HalfEdge *> uses;
};

inline SplineFace spline_face(SurfaceEntity *surface, const std::vector<Param2> &corners,
                              const std::vector<std::pair<Param2, Param2>> &segments) {
  const SurfaceDef &def = *surface->definition();
  std::vector<Vertex *> vertices;
  for (const Param2 &uv : corners) vertices.push_back(new Vertex(new PointEntity(point_at(def, uv))));
  SplineFace result;
  const std::size_t count = corners.size();
  for (std::size_t i = 0; i < count; ++i) {
    Vertex *from = vertices[i], *to = vertices[(i + 1) % count];
    Edge *edge = new Edge(from, to, topology_construction::line_between(from->point->position, to->point->position), 0);
    double t0 = 0.0, t1 = 0.0;
    edge->start_param(&t0);
    edge->end_param(&t1);
    HalfEdge *use = new HalfEdge(edge, 0, nullptr, nullptr);
    const ParamCurveDef curve(param_curve_fixture::segment(segments[i].first.u, segments[i].first.v,
                                                           segments[i].second.u, segments[i].second.v, t0, t1),
                              0.0, &def);
    use->set_param_curve(new ParamCurveEntity(&curve));
    result.uses.push_back(use);
  }
  for (std::size_t i = 0; i < count; ++i) {
    result.uses[i]->set_next(result.uses[(i + 1) % count]);
    result.uses[(i + 1) % count]->set_previous(result.uses[i]);
  }
  result.face = new Face(new Loop(result.uses[0], nullptr), nullptr, surface, 0);
  return result;
}

// A band of the sphere across the seam of v: u from 1 to 2, v from 2 pi - 0.5 to 2 pi + 0.5, the
// parameter curves as an unaware maker gives them, each in the sheet of its start.
struct SeamBand {
  double period = 0.0;
  SplineSurfaceDef def = spline_surface_fixture::sphere();  // the face's surface loses its last use
  SurfaceEntity *sphere = nullptr;
  SplineFace face;
  SeamBand() {
    sphere = new SplineSurface(&def);
    period = def.period_v();
    const double p = period;
    face = spline_face(sphere, {{1, p - 0.5}, {1, 0.5}, {2, 0.5}, {2, p - 0.5}},
                       {{{1, p - 0.5}, {1, p + 0.5}}, {{1, 0.5}, {2, 0.5}}, {{2, 0.5}, {2, -0.5}},
                        {{2, p - 0.5}, {1, p - 0.5}}});
  }
};

}  // namespace face_fit_fixture
