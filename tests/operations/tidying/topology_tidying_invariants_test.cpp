// The tidying operations leave sound topology and roll back cleanly: after each one every loop's
// ring closes, every edge's half-edges alternate in sense or follow the radial order, and the
// Euler-Poincare sum V - E + F - (L - F) = 2 (S - G) holds; rolling the step back gives a model
// that saves to the same text file as before the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "operations/tidying/body_transform.h"
#include "operations/edges/edge_param_curve_binding.h"
#include "operations/faces/face_fit_surface.h"
#include "operations/tidying/face_group_flatten.h"
#include "operations/tidying/merge_redundant.h"
#include "operations/tidying/radial_order.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/tidying/body_transform_fixtures.h"
#include "tests/operations/edge_binding_fixtures.h"
#include "tests/operations/face_container_fixtures.h"
#include "tests/operations/face_fit_fixtures.h"
#include "tests/operations/tidying/merge_redundant_fixtures.h"
#include "tests/operations/tidying/radial_order_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// A model made for one operation: the objects whose saved files are compared, the faces the
// invariants are checked over (read afresh after the operation), and the operation.
struct Subject {
  std::vector<ModelObject *> saved;
  std::function<std::vector<Face *>()> faces;
  std::function<void()> act;
  // Every shell is closed and without handles, so the Euler-Poincare sum is 2 S; otherwise the
  // free boundaries take their share, which the operation must leave as it was.
  bool closed = false;
};

// Captures the body pointer and counts again at each call, so the body itself must survive the
// operation even when its faces do not.
std::function<std::vector<Face *>()> faces_of(Body *body) {
  return [body] { return topology_construction::count_body(body).face_list; };
}

// Serves models that have an edge but no body. Each ring member adds its face without a duplicate
// check, so a face using the edge twice would be listed twice and its loops counted twice; each
// member must also sit in a loop.
std::function<std::vector<Face *>()> faces_about(Edge *edge) {
  return [edge] {
    std::vector<Face *> faces;
    for (HalfEdge *member : radial_order_fixture::ring_from_edge(edge)) faces.push_back(member->loop()->face);
    return faces;
  };
}

// A point loop's edge has no curve and one vertex: it counts as a vertex and a loop, no edge.
bool is_point_edge(const Edge *edge) { return edge->curve == nullptr && edge->start_vertex == edge->end_vertex; }

// Counts only what the loops of the given faces reach. Body wires and shell-owned wire edges are
// in no loop, so they have no influence on the sum.
struct Census {
  std::vector<Loop *> loops;
  std::vector<Edge *> edges;
  std::vector<Vertex *> vertices;
  std::vector<Shell *> shells;
  int faces = 0;
  int curve_edges() const {
    return static_cast<int>(std::count_if(edges.begin(), edges.end(), [](Edge *e) { return !is_point_edge(e); }));
  }
  // V - E + F - (L - F) - 2 S: zero for closed shells without handles.
  int euler_excess() const {
    // For a cube this gives 8 - 12 + 6 - (6 - 6) - 2 = 0. A single square sheet gives 4 - 4 + 1 -
    // (1 - 1) - 2 = -1, which is why open models are compared with their own earlier value and not
    // with zero.
    return static_cast<int>(vertices.size()) - curve_edges() + faces - (static_cast<int>(loops.size()) - faces) -
           2 * static_cast<int>(shells.size());
  }
};

Census census(const std::vector<Face *> &faces) {
  Census c;
  // Edges, vertices and shells are met repeatedly, since neighbouring faces share them, and must
  // be counted once. Null is skipped, so a face without a shell or an edge without vertices adds
  // nothing.
  auto add_once = [](auto &list, auto *object) {
    if (object != nullptr && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
  };
  for (Face *face : faces) {
    ++c.faces;
    add_once(c.shells, face->shell);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      c.loops.push_back(loop);
      for (HalfEdge *member : topology_construction::ring_of(loop->first_half_edge)) {
        add_once(c.edges, member->edge);
        add_once(c.vertices, member->edge->start_vertex);
        add_once(c.vertices, member->edge->end_vertex);
      }
    }
  }
  return c;
}

// True when every member sits in a loop of a face with a surface and the angles from the first,
// read along the ring, never fall.
bool in_radial_order(const std::vector<HalfEdge *> &ring) {
  // The ring must not be empty, as its first member is read at once. The curve here and the
  // surfaces below are checked before any angle is asked for.
  if (ring[0]->edge->curve == nullptr) return false;
  for (HalfEdge *member : ring)
    if (member->loop() == nullptr || member->loop()->face == nullptr || member->loop()->face->surface == nullptr)
      return false;
  // Angles are taken from the first member, so they start at 0. Rings read as 0, 120, 240 degrees
  // pass, 0, 240, 120 fails at the third member, and equal neighbours pass.
  double previous = 0.0;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    double curvature = 0.0;
    const double angle = radial_angle(ring[0], ring[i], &curvature);
    if (angle < previous) return false;
    previous = angle;
  }
  return true;
}

bool senses_alternate(const std::vector<HalfEdge *> &ring) {
  // An odd ring cannot alternate: 0, 1, 0 meets itself with two zeros where the last member leads
  // back to the first. The modulo below makes that same wrap-around comparison for even rings.
  if (ring.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (ring[i]->sense == ring[(i + 1) % ring.size()]->sense) return false;
  return true;
}

// A fatal assertion in here leaves only this function, so the Euler sum and the roll-back of the
// row are still checked after it.
void expect_sound(const Census &c) {
  for (Loop *loop : c.loops) {
    SCOPED_TRACE("a loop");
    ASSERT_NE(loop->first_half_edge, nullptr);
    EXPECT_TRUE(topology_construction::ring_is_closed(loop->first_half_edge));
    for (HalfEdge *member : topology_construction::ring_of(loop->first_half_edge)) EXPECT_EQ(member->loop(), loop);
  }
  for (Edge *edge : c.edges) {
    SCOPED_TRACE("an edge");
    const std::vector<HalfEdge *> ring = radial_order_fixture::ring_from_edge(edge);
    ASSERT_FALSE(ring.empty());
    const HalfEdge *after_last = ring.back()->partner;
    // A lone half-edge may have no partner or be its own partner. In a longer ring the last member
    // must lead back to the first.
    EXPECT_TRUE(ring.size() == 1 ? (after_last == nullptr || after_last == ring[0]) : after_last == ring[0])
        << "the partner ring closes";
    if (ring.size() == 2) {
      // Two half-edges on one edge must run opposite ways, and no angle is needed to judge them.
      EXPECT_NE(ring[0]->sense, ring[1]->sense);
    } else if (ring.size() > 2) {
      // With more than two members either arrangement is accepted, but an odd count leaves the
      // radial order as the only way to pass.
      EXPECT_TRUE(senses_alternate(ring) || in_radial_order(ring));
    }
  }
}

Transform translation() {
  Transform t;
  return transform_make_translation(t, Vector3(0.5, -2.0, 4.0));
}

// The operation is copied into the returned Subject because it runs long after this call has
// ended. Each call builds a new cube, so rows do not share a model.
Subject cube_subject(std::function<void(Body *)> act) {
  const CubeModel cube = cube_build(true);
  Body *body = cube.body;
  return {{body}, faces_of(body), [body, act] { act(body); }, true};
}

// The merge fixture's body with one operation on it.
Subject merge_subject(const merge_redundant_fixture::Model &m, std::function<void()> act, bool closed = false) {
  return {{m.body}, faces_of(m.body), std::move(act), closed};
}

struct Row {
  const char *name;
  std::function<Subject()> build;
};

// Each row holds a function that builds its model, not the model itself, because this table is
// initialised before any test runs and the objects have to be made inside the test's change step.
const Row ROWS[] = {
    {"three faces out of radial order",
     [] {
       using namespace radial_order_fixture;
       Edge *edge = x_axis_edge();
       // The uses are linked at 0, 240 and 120 degrees, so the angles fall at the third. Three
       // members cannot alternate in sense either, so the row passes only if the operation puts
       // the ring in order.
       link_ring(edge, {plane_use_at(edge, 0.0, 0, 0), plane_use_at(edge, 240.0 * PI / 180.0, 0, 0),
                        plane_use_at(edge, 120.0 * PI / 180.0, 0, 0)});
       // There is no body to save here, so the edge itself is saved and the faces are found
       // through its ring.
       return Subject{{edge}, faces_about(edge), [edge] { edge_update_param_curves(edge); }};
     }},
    {"nested face groups flattened",
     [] {
       const face_container_fixture::NestedGroups groups = face_container_fixture::nested_groups();
       Body *body = groups.body;
       return Subject{{body}, faces_of(body), [body] { body_flatten_groups(body); }};
     }},
    {"a translation placement given",
     [] {
       return cube_subject([](Body *body) {
         const Transform shift = translation();
         // The entity is created inside the operation, so the roll-back has to undo both the new
         // object and the body's link to it.
         body_set_transform_entity(body, new TransformEntity(&shift), 0);
       });
     }},
    {"a translation applied into the placement",
     [] {
       return cube_subject([](Body *body) {
         const Transform shift = translation();
         body_apply_transform(body, &shift);
       });
     }},
    {"the own placement with reverse",
     [] { return cube_subject([](Body *body) { body_set_transform_entity(body, body->transform, 1); }); }},
    {"a reflecting placement on the cube",
     [] {
       return cube_subject([](Body *body) {
         Transform mirror;
         // A reflection swaps handedness, so orientation is at stake as well as position; the two
         // half-edges on each cube edge must still end up with opposite senses.
         transform_make_reflection(mirror, Vector3(0, 0, 1));
         body_set_transform_entity(body, new TransformEntity(&mirror), 0);
       });
     }},
    {"a placement moving a shell-owned wire edge",
     [] {
       const CubeModel cube = cube_build(true);
       // The added edge lies in no loop, so the census does not count it; for this row the
       // comparison of the saved text carries the check on it.
       body_transform_fixture::shell_wire_edge(cube.shell, cube.vertices[7], Point3(2.0, 2.0, 2.0));
       Body *body = cube.body;
       return Subject{{body}, faces_of(body),
                      [body] {
                        const Transform shift = translation();
                        body_set_transform_entity(body, new TransformEntity(&shift), 0);
                      },
                      true};
     }},
    {"a reflecting placement on three faces about an edge",
     [] {
       Body *body = body_transform_fixture::three_planes_about_an_edge().body;
       return Subject{{body}, faces_of(body), [body] {
                        Transform mirror;
                        // Mirroring turns rotation about the edge the other way, so angles of 0,
                        // 120, 240 would read as 0, 240, 120 in an untouched ring. With three
                        // members only the radial order can satisfy the check.
                        transform_make_reflection(mirror, Vector3(0, 0, 1));
                        body_set_transform_entity(body, new TransformEntity(&mirror), 0);
                      }};
     }},
    {"the own placement with reverse on three faces about an edge",
     [] {
       Body *body = body_transform_fixture::three_planes_about_an_edge().body;
       // Passing the placement the body already has leaves the reversal as the only change asked
       // for.
       return Subject{{body}, faces_of(body), [body] { body_set_transform_entity(body, body->transform, 1); }};
     }},
    {"a body with a wire merged into another",
     [] {
       Body *into = cube_build(true).body;
       Body *from = cube_build(true).body;
       face_container_fixture::add_wire(from);
       // Both bodies are saved but only the faces of into are counted, since from is deleted by
       // the merge. Its old pointer is read again after the roll-back, which must therefore bring
       // the body back in place. The two cubes then in into give 16 - 24 + 12 - 2 * 2 = 0.
       return Subject{{into, from}, faces_of(into), [into, from] { body_merge_into(into, from); }, true};
     }},
    {"a region merged out of a body that keeps its wire",
     [] {
       const CubeModel into = cube_build(true), from = cube_build(true);
       // The wire keeps this body alive once its only region has moved away.
       face_container_fixture::add_wire(from.body);
       Region *into_region = into.region, *from_region = from.region;
       return Subject{{into.body, from.body}, faces_of(into.body),
                      [into_region, from_region] { region_merge_into(into_region, from_region); }, true};
     }},
    {"the last region of a body with a wire unlinked",
     [] {
       const CubeModel cube = cube_build(true);
       face_container_fixture::add_wire(cube.body);
       Region *region = cube.region;
       // No region is left afterwards, so the census is empty and its sum is trivially 0; the
       // weight of this row lies in the roll-back. The wire keeps the body alive, so its faces can
       // still be asked for.
       return Subject{{cube.body}, faces_of(cube.body), [region] { region_unlink(region); }, true};
     }},
    {"an edge between coplanar faces",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
       Edge *shared = m.edge(1, 4);
       // Removing the shared edge joins two faces and their two loops into one of each. One edge
       // less adds 1 to the sum, one face less takes 2 and one loop less adds 1, so it stays the
       // same.
       return merge_subject(m, [shared] { merge_edge(shared, nullptr, nullptr); });
     }},
    {"an edge between coplanar faces, the second face kept",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
       Edge *shared = m.edge(1, 4);
       return merge_subject(m, [shared] {
         // The option is global, so it is set and put back to 0 within the operation; otherwise
         // the later rows would merge with it still on.
         opt_merge_keep_second_face.set_int(1);
         merge_edge(shared, nullptr, nullptr);
         opt_merge_keep_second_face.set_int(0);
       });
     }},
    {"merging in at an edge between coplanar faces",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
       Edge *shared = m.edge(1, 4);
       return merge_subject(m, [shared] { merge_in_object(shared, nullptr, nullptr); });
     }},
    {"an edge between faces on opposite planes",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES, {false, true});
       Edge *shared = m.edge(1, 4);
       // This merge must decline and answer 0. The checks that follow then show that declining
       // leaves the topology sound and the sum as it was.
       return merge_subject(m, [shared] { EXPECT_EQ(merge_edge(shared, nullptr, nullptr), 0); });
     }},
    {"a spur with a bare tip",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(SPUR_SQUARE, SPUR_SQUARE_FACES);
       Edge *spur = m.edge(2, 4);
       // Both sides of a spur lie in the same loop. Dropping the edge and its bare tip takes one
       // from E and one from V, which cancel.
       return merge_subject(m, [spur] { merge_edge(spur, nullptr, nullptr); });
     }},
    {"a spur whose tip has another edge",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(SPUR_SQUARE, SPUR_SQUARE_FACES);
       const Point3 outside(1, 1, 5);
       Vertex *tip = m.vertices[4];
       // The new edge names tip as its start, and add_edge also lists it at the vertex. It belongs
       // to no loop, so the census leaves it out; its purpose is to give the tip a further use
       // besides the spur.
       tip->add_edge(new Edge(tip, new Vertex(new PointEntity(outside)),
                              topology_construction::line_between(m.points[4], outside), 0));
       Edge *spur = m.edge(2, 4);
       return merge_subject(m, [spur] { merge_edge(spur, nullptr, nullptr); });
     }},
    {"a spur to a cone apex",
     [] {
       const merge_redundant_fixture::Model m = merge_redundant_fixture::spur_to_cone_apex();
       Edge *spur = m.edge(0, 2);
       return merge_subject(m, [spur] { merge_edge(spur, nullptr, nullptr); });
     }},
    {"a bridge to a hole",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(BRIDGED_RING, BRIDGED_RING_FACES);
       Edge *bridge = m.edge(0, 4);
       // The bridge ties the outer boundary and the hole into one loop. Without it the loop falls
       // into two, so E drops by one, L rises by one and the sum is unchanged.
       return merge_subject(m, [bridge] { merge_edge(bridge, nullptr, nullptr); });
     }},
    {"a closed bridge",
     [] {
       const merge_redundant_fixture::ClosedBridge fixture = merge_redundant_fixture::closed_bridge();
       Edge *bridge = fixture.bridge;
       return merge_subject(fixture.model, [bridge] { merge_edge(bridge, nullptr, nullptr); });
     }},
    {"a point loop added",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
       Face *face = m.faces[0];
       // The loop brings one vertex and no counted edge, because is_point_edge filters its edge
       // out. V and L both rise by one and cancel.
       return merge_subject(m, [face] { face_add_point_loop(face, new Vertex(new PointEntity(Point3(0.5, 0.5, 0)))); });
     }},
    {"a point loop on a plane removed",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
       // Added while building, so the loop belongs to the model that the roll-back must return to.
       face_add_point_loop(m.faces[0], new Vertex(new PointEntity(Point3(0.5, 0.5, 0))));
       // Takes the first loop of the face, which relies on face_add_point_loop putting the new
       // loop at the head of the list.
       Edge *point_edge = m.faces[0]->first_loop->first_half_edge->edge;
       return merge_subject(m, [point_edge] { merge_edge(point_edge, nullptr, nullptr); });
     }},
    {"a vertex between collinear edges",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(SPLIT_SIDE, SPLIT_SIDE_FACES);
       Vertex *middle = m.vertices[1];
       // Two edges become one and the vertex between them goes, so V and E both drop by one.
       return merge_subject(m, [middle] { merge_vertex(middle, nullptr); });
     }},
    {"a vertex between collinear edges, the second edge kept",
     [] {
       using namespace merge_redundant_fixture;
       const Model m = build(SPLIT_SIDE, SPLIT_SIDE_FACES);
       Vertex *middle = m.vertices[1];
       return merge_subject(m, [middle] {
         opt_merge_keep_second_edge.set_int(1);
         merge_vertex(middle, nullptr);
         opt_merge_keep_second_edge.set_int(0);
       });
     }},
    {"merging in a box of split sides",
     [] {
       const merge_redundant_fixture::Model m = merge_redundant_fixture::long_box();
       Body *body = m.body;
       // The box is a closed body, so its sum must be exactly 0 after the merging, not merely the
       // same as before.
       return merge_subject(m, [body] { merge_in_object(body, nullptr, nullptr); }, true);
     }},
    {"a spline face fitted across its seam",
     [] {
       Face *face = face_fit_fixture::SeamBand().face.face;
       // The face stands without a body here, so the list is just the captured face, which the fit
       // must change in place and not replace.
       return Subject{{face}, [face] { return std::vector<Face *>{face}; }, [face] { face_fit_surface(face); }};
     }},
    {"a spline face fitted across its seam, a parameter curve shared outside it",
     [] {
       const face_fit_fixture::SeamBand band;
       HalfEdge *inside = band.face.uses[1];
       // This half-edge is not in the face's loops but holds the same parameter curve as one that
       // is, so the fit works on a curve that it does not have to itself.
       HalfEdge *elsewhere = new HalfEdge(inside->edge, 1, nullptr, nullptr);
       elsewhere->set_param_curve(inside->param_curve);
       Face *face = band.face.face;
       return Subject{{face}, [face] { return std::vector<Face *>{face}; }, [face] { face_fit_surface(face); }};
     }},
    {"a body's spline faces fitted",
     [] {
       Body *body = face_container_fixture::one_shell_body(face_fit_fixture::SeamBand().face.face);
       return Subject{{body}, faces_of(body), [body] { body_fit_face_surfaces(body); }};
     }},
    {"an edge curve bound to its faces and back",
     [] {
       using namespace edge_binding_fixture;
       Edge *edge = new Edge(new Vertex(new PointEntity(k_a)), new Vertex(new PointEntity(k_b)), bare_spline_curve(), 0);
       HalfEdge *ground = face_use(edge, 0, UnitVector3(0, 0, 1), {0, 0}, {0, 1});
       HalfEdge *wall = face_use(edge, 1, UnitVector3(1, 0, 0), {0, 0}, {1, 0});
       radial_order_fixture::link_ring(edge, {ground, wall});
       return Subject{{edge}, faces_about(edge), [ground] {
                        edge_bind_curve_to_faces(ground, 1e-6);
                        // The lambda's captured pointer is const, and edge_own_param_curves takes
                        // the address of a pointer it may change, so it gets a local copy.
                        HalfEdge *from = ground;
                        edge_own_param_curves(&from);
                      }};
     }},
};

class TopologyTidyingInvariantsTest : public ModelTest {};

// Joins the texts in the order of the list, so two results can be compared only if they were made
// from the same list.
std::string saved_texts(const std::vector<ModelObject *> &objects) {
  std::string text;
  for (ModelObject *object : objects) text += saved_text(object);
  return text;
}

TEST_F(TopologyTidyingInvariantsTest, EachOperationLeavesSoundTopologyAndRollsBackToTheSavedModel) {
  for (const Row &row : ROWS) {
    SCOPED_TRACE(row.name);
    change_step_begin(0);
    const Subject subject = row.build();
    // Ends the building step and keeps it, so that the later roll-back undoes the operation alone
    // and not the model.
    change_step_end(1, 0);
    const std::string before = saved_texts(subject.saved);
    // Two empty texts would compare equal at the end and hide a failed save.
    ASSERT_FALSE(before.empty());
    change_step_begin(0);
    // Has to be counted before the operation runs, as open models have no fixed value to be held
    // against.
    const int excess_before = census(subject.faces()).euler_excess();
    subject.act();
    // The faces are asked for afresh, since the operation may have deleted or replaced some of
    // those counted before.
    const Census after = census(subject.faces());
    expect_sound(after);
    if (subject.closed)
      EXPECT_EQ(after.euler_excess(), 0) << "V - E + F - (L - F) = 2 S for closed shells without handles";
    else
      EXPECT_EQ(after.euler_excess(), excess_before) << "the free boundaries and handles stay as they were";
    // Rolls the step back. The pointers in after may now name objects that no longer exist, so it
    // must not be used past this point.
    change_step_end(0, 1);
    EXPECT_EQ(saved_texts(subject.saved), before);
  }
}

}  // namespace
