/*
 * Checks how a curve lying on a face is cut into edges from a list of hits with the face's
 * boundary. The hits are written by hand, so make_edges_from_pieces is tested apart from the code
 * that finds them. surface_iso_curve_v supplies the curve record, the hits are hung on a holder,
 * and the lengths of the resulting edges show which stretches were kept.
 */
#include "operations/faces/curve_face_clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_surface_hit.h"
#include "operations/faces/face_iso_curves.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using CurveFaceClipTest = RolledBackStepTest;
using namespace curved_face_fixture;

// One crossing of the boundary: before and after tell where the curve runs just ahead of the hit
// and just past it.
struct HitSpec {
  double offset;  // from the record's start parameter
  int before, after;
};

// The pieces made from hits given by hand on the line y = 2 across the square [0, 4]^2, which
// runs from its start point to its end point over the face box.
TEST_F(CurveFaceClipTest, PiecesFollowTheHitStates) {
  // In the first row the curve is kept from its start to 1 and from 2 to its end. In the third,
  // the undecided stretch from 1 to 2 counts as inside because the hit at 2 says so, which gives
  // length 1.
  struct Case {
    const char *name;
    std::vector<HitSpec> hits;
    std::vector<double> lengths;
  };
  // A piece this short is below the resolution, so no edge may come from it.
  const double near_start = 0.5 * g_resolution;
  const Case cases[] = {
      {"starts inside, leaves, comes back", {{1, BS_INSIDE, BS_OUTSIDE}, {2, BS_OUTSIDE, BS_INSIDE}}, {1, -1}},
      {"first hit at the start", {{near_start, BS_INSIDE, BS_OUTSIDE}}, {}},
      {"undecided after takes the next before", {{1, BS_OUTSIDE, BS_UNDECIDED}, {2, BS_INSIDE, BS_OUTSIDE}}, {1}},
      {"enters and leaves", {{1, BS_OUTSIDE, BS_INSIDE}, {3, BS_INSIDE, BS_OUTSIDE}}, {2}},
  };
  Face *face = square_with_hole();
  const SurfaceDef *surface = face->surface->definition();
  const Box3 box(Point3(0, 0, 0), Point3(4, 4, 0));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceIntersection *records = nullptr;
    SurfaceDef *cutting = nullptr;
    surface_iso_curve_v(surface, param_of(face, Point3(0, 2, 0)).v, box, &records, &cutting);
    ASSERT_NE(records, nullptr);
    ASSERT_NE(records->start, nullptr);
    const double span = distance(records->start->position, records->end->position);
    CurveSurfaceHit *first = nullptr;
    // Points at the link to fill next, so the hits are chained in the order of the row.
    CurveSurfaceHit **tail = &first;
    for (const HitSpec &h : c.hits) {
      auto *hit = new CurveSurfaceHit();
      hit->param = records->start_param + h.offset;
      hit->side_a.relation = h.before;
      hit->side_b.relation = h.after;
      hit->next = nullptr;
      *tail = hit;
      tail = &hit->next;
    }
    auto *holders = new CurveSurfaceHitHolder{nullptr, first};
    ObjectList out;
    make_edges_from_pieces(face, nullptr, records, holders, &out);
    const std::vector<Edge *> edges = edges_of(out);
    ASSERT_EQ(edges.size(), c.lengths.size());
    for (size_t i = 0; i < edges.size(); ++i) {
      // -1: up to the record's end.
      const double expected = c.lengths[i] < 0 ? span - c.hits.back().offset : c.lengths[i];
      EXPECT_NEAR(distance(*edges[i]->start_position(), *edges[i]->end_position()), expected, 1e-9) << i;
    }
    clip_free_holders(holders);
    clip_free_records(records);
  }
}

TEST_F(CurveFaceClipTest, AnOpenCurveWithoutEndsOrHitsGivesNoEdge) {
  Face *face = square_with_hole();
  SurfaceIntersection *records = nullptr;
  SurfaceDef *cutting = nullptr;
  const Box3 box(Point3(0, 0, 0), Point3(4, 4, 0));
  surface_iso_curve_v(face->surface->definition(), param_of(face, Point3(0, 0.5, 0)).v, box, &records, &cutting);
  ASSERT_NE(records, nullptr);
  // The bare record gets a clone of the curve because it and the original record are released
  // separately below. Without end points or hits there is nothing to bound a piece.
  auto *bare = new SurfaceIntersection(records->curve->clone(), nullptr, nullptr, nullptr);
  auto *holders = new CurveSurfaceHitHolder{nullptr, nullptr};
  ObjectList out;
  make_edges_from_pieces(face, nullptr, bare, holders, &out);
  EXPECT_EQ(out.count(), 0);
  clip_free_holders(holders);
  clip_free_records(bare);
  clip_free_records(records);
}

}  // namespace
