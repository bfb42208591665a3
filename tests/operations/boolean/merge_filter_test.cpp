// The merge filter: single-sided faces stay listed and untouched; double-sided ones leave the list
// and are deleted with the edges and vertices only they used, which leave the edge and vertex
// lists too, while shared edges stay listed; what is left is sound and a rolled-back step gives
// the model back as saved.
#include "operations/boolean/merge_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using topology_construction::count_body;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

// The strip [0, 3] x [0, 1] of z = 0 as three unit squares in a row, neighbours sharing an edge;
// one shell, squares in order of x.
struct Strip {
  Body *body = nullptr;
  std::vector<Face *> faces;
};

Strip strip_of_three() {
  using namespace curved_face_fixture;
  std::vector<Vertex *> low, high;
  for (int i = 0; i <= 3; ++i) {
    low.push_back(vertex_at(Point3(i, 0, 0)));
    high.push_back(vertex_at(Point3(i, 1, 0)));
  }
  std::vector<Edge *> rungs;
  for (int i = 0; i <= 3; ++i) rungs.push_back(line_edge(low[i], high[i]));
  std::vector<Face *> faces;
  const Point3 root(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    Loop *loop = ring_loop({line_edge(low[i], low[i + 1]), rungs[i + 1], line_edge(high[i + 1], high[i]), rungs[i]},
                           {0, 0, 0, 1}, nullptr);
    faces.push_back(new Face(loop, nullptr, new PlaneSurface(&root, &g_z_axis), 0));
  }
  return {body_of_faces(faces).body, faces};
}

std::vector<ModelObject *> listed(ObjectList &list) {
  std::vector<ModelObject *> out;
  list.rewind();
  while (ModelObject *object = list.next()) out.push_back(object);
  std::sort(out.begin(), out.end());
  return out;
}

template <class T>
std::vector<ModelObject *> sorted(const std::vector<T *> &objects) {
  std::vector<ModelObject *> out(objects.begin(), objects.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

class MergeFilterTest : public ModelTest {};

TEST_F(MergeFilterTest, DoubleSidedFacesGoWithWhatOnlyTheyUsed) {
  struct Case {
    const char *name;
    std::vector<int> double_sided;  // the sidedness of each square, left to right
  };
  const Case cases[] = {
      {"all single-sided", {0, 0, 0}},
      {"the middle one double-sided", {0, 1, 0}},
      {"an end one double-sided", {1, 0, 0}},
      {"two neighbours double-sided", {0, 1, 1}},
      {"all double-sided", {1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const Strip strip = strip_of_three();
    for (int i = 0; i < 3; ++i) strip.faces[i]->set_sidedness(c.double_sided[i]);
    change_step_end(1, 0);
    const std::string before = saved_text(strip.body);

    change_step_begin(0);
    const topology_construction::BodyCounts all = count_body(strip.body);
    ObjectList faces, edges, vertices;
    for (Face *face : strip.faces) faces.add(face);
    for (Edge *edge : all.edges) edges.add(edge);
    for (Vertex *vertex : all.vertices) vertices.add(vertex);
    std::vector<Face *> kept;
    for (int i = 0; i < 3; ++i)
      if (c.double_sided[i] == 0) kept.push_back(strip.faces[i]);

    merge_filter_faces(&faces, &edges, &vertices);

    EXPECT_EQ(listed(faces), sorted(kept));
    const topology_construction::BodyCounts left = count_body(strip.body);
    EXPECT_EQ(sorted(left.face_list), sorted(kept));
    // Exactly the edges and vertices of the faces kept stay listed.
    EXPECT_EQ(listed(edges), sorted(left.edges));
    EXPECT_EQ(listed(vertices), sorted(left.vertices));
    for (Face *face : kept) {
      EXPECT_TRUE(ring_is_closed(face->first_loop->first_half_edge));
      for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) {
        EXPECT_EQ(h->loop(), face->first_loop);
        // A rung between a kept square and a deleted one is left with one half-edge.
        const bool both_kept = h->partner != nullptr;
        EXPECT_EQ(topology_construction::partner_count(h->edge), both_kept ? 2 : 1);
        for (Vertex *end : {h->start_vertex(), h->end_vertex()}) {
          EXPECT_GE(end->edge_count(), 1);
          for (int i = 0; i < end->edge_count(); ++i)
            EXPECT_NE(std::find(left.edges.begin(), left.edges.end(), end->edge(i)), left.edges.end())
                << "a vertex lists only edges that are left";
        }
      }
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(strip.body), before);
  }
}

TEST_F(MergeFilterTest, EdgesOffAFaceAreFoundRoundTheVertexWithoutCrossingIt) {
  change_step_begin(0);
  const Strip strip = strip_of_three();
  // The vertex (1, 0) of the first two squares, listing only the second square's bottom edge as
  // a vertex lists one edge of each fan: round it, off each face in turn.
  Vertex *corner = strip.faces[1]->first_loop->first_half_edge->start_vertex();
  ASSERT_EQ(curved_face_fixture::distance(corner->point->position, Point3(1, 0, 0)), 0.0);
  auto edges_of_face = [](Face *face) {
    std::vector<Edge *> edges;
    for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) edges.push_back(h->edge);
    return edges;
  };
  const std::vector<Edge *> first = edges_of_face(strip.faces[0]);
  const std::vector<Edge *> second = edges_of_face(strip.faces[1]);
  Edge *bottom_first = first[0], *rung = first[1], *bottom_second = second[0];
  corner->set_edge(bottom_second);
  const struct {
    int off;
    std::vector<Edge *> expected;
  } cases[] = {
      {0, {bottom_second, rung}},                 // the first square's bottom is behind it
      {1, {bottom_second}},                       // its only use there is the second square's
      {2, {bottom_second, rung, bottom_first}},   // the whole fan
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.off);
    ObjectList out;
    vertex_edges_off_face(corner, strip.faces[c.off], &out);
    EXPECT_EQ(listed(out), sorted(c.expected));
  }
  change_step_end(0, 1);
}

}  // namespace
