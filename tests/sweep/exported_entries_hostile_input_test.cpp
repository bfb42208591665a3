// The exported entries given hostile arguments, one at a time: null, not a number, infinite, far
// too large, zero, negative, and degenerate geometry. Every row must come back with a code that
// has a message, and leave the model as it found it: the same saved text of every body and the
// same live elements in every pool.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_guard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_entry_view.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/wire.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/boolean/imprint/imprint_entry.h"
#include "operations/edges/edge_makers.h"
#include "operations/loft/loft_surface.h"
#include "operations/offsets/offset_profile.h"
#include "operations/stitching/stitch_bodies.h"
#include "operations/edges/straight_edge_operation.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_entries.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/pool_counts.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_sheet_fixture.h"

namespace {

using namespace bi_driver_fixture;

// A quiet NaN compares false with every number, itself included, so a range test written as
// "refuse if x < low or x > high" would accept it. The NaN rows get a code only from entries that
// ask in a form NaN cannot pass, such as "refuse unless x is within the range".
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Finite, so a test for finite numbers alone lets it through, yet its square overflows: 1e300 *
// 1e300 is infinity. A length worked out from squared coordinates is therefore infinite although
// each coordinate is an ordinary double.
constexpr double HUGE_VALUE = 1e300;

// The code of an outside operation's result.
int code_of(const std::function<OpResult *(OpResult *)> &call) {
  // The storage for the result lives here, in the caller's frame. The operation gets its address,
  // and the code is read through the pointer the operation returns, so that pointer must not be
  // null. The read happens before this function returns, while the storage still exists.
  OpResult result;
  return call(&result)->code;
}

// The code a sweep leaves in sweep_last_error; a sweep that reports success without one is 0.
int sweep_code(const std::function<int()> &sweep) {
  // Non-zero means the sweep was made. The last error is consulted only after a 0 answer, so a
  // sweep that accepts its hostile argument yields 0 here, and the table loop reports that row as
  // having no code.
  const int made = sweep();
  return made != 0 ? 0 : sweep_last_error();
}

// The code of an entry that opens no change step of its own, run inside one that is then rolled
// back: a change it made before refusing is undone and shows in the comparison only if the roll-back
// misses it, and a change is never refused for want of a step, which would hide the entry's own code.
int in_step(const std::function<int()> &entry) {
  // The step is opened around the whole call, so the wrappers that turn an entry's answer into a
  // code (raised_code, facet_code, stitch_code) belong inside it. A raise is then already a plain
  // number when control comes back, and the step below is still closed.
  change_step_begin(0);
  // Kept in a local before the step ends, so nothing that ending the step does can replace the
  // code the entry gave.
  const int code = entry();
  // The opposite arguments to the (1, 0) with which SetUp keeps its bodies: this step is given up,
  // whatever the entry answered. Ending it with (1, 0) would keep a partial change and alter the
  // model for the rows after it.
  change_step_end(0, 1);
  return code;
}

// The code a stitch leaves in stitch_last_error when it answers 0.
int stitch_code(const std::function<int()> &stitch) {
  // The same convention as for sweeps: an answer other than 0 is success and becomes code 0, which
  // the table loop counts as a failure of the row.
  const int made = stitch();
  return made != 0 ? 0 : stitch_last_error();
}

// The code facet_last_error keeps when a faceter entry answers 0.
int facet_code(const std::function<int()> &entry) {
  // Cleared first: an entry that answered 0 without a word would otherwise show the last row's code.
  facet_entry_error_set(0);
  // The view, depth range and viewport rows return a constant 0 from their lambda after the call,
  // so for them the code is whatever the last error holds. With the clearing above, an accepted
  // argument leaves that at 0 and the row fails, as it should.
  const int made = entry();
  return made != 0 ? 0 : facet_last_error();
}

// The half-edges of the face's first loop, in chain order.
std::vector<HalfEdge *> loop_chain(Face *face) {
  // The boundary is used only as a way to walk the loop: the loft's own helper fills in the
  // half-edge array and its count, so the chain has the form that loft_surface is given later.
  LoftBoundary boundary;
  loft_boundary_from_face(boundary, face);
  // The pointers are copied out before the array goes. The half-edges themselves belong to the
  // face, so the vector is good only as long as the face keeps them.
  std::vector<HalfEdge *> chain(boundary.half_edges, boundary.half_edges + boundary.half_edge_count);
  // The helper leaves the array to its caller. Only the array of pointers is freed here, not the
  // half-edges it points to.
  delete[] boundary.half_edges;
  return chain;
}

// Builds one small model that all the rows share: two blocks, a sheet, a wire, faceting settings
// and a block with a NaN placement. Everything is made in finished steps before the test takes its
// snapshot, so giving up a row's step cannot take any of it away. The rows use these objects both
// as the good arguments beside a bad one and, cast to another type, as the bad argument itself.
class HostileInputTest : public SweepSheetTest {
 protected:
  // The base class must be set up first, since the steps and bodies below rest on it. The order
  // after that matters too: the face, edge, vertex and chains are read off the blank, so the blank
  // has to exist before them.
  void SetUp() override {
    SweepSheetTest::SetUp();
    // One explicit step covers both blocks, and the parts of the blank are picked while it is
    // open. The later objects each go through committed instead, which hands back what its lambda
    // returns.
    change_step_begin(0);
    blank = block_body({0, 0, 0}, {2, 2, 2});
    tool = block_body({1, 1, 1}, {3, 3, 3});
    // Face, edge and vertex all come from the blank and are connected: the edge lies on the face's
    // first loop and the vertex is the edge's start. Being real model objects, they can stand in
    // for an object of the wrong type without handing the entry a wild pointer.
    face = faces_of(blank)[0];
    edge = face->first_loop->first_half_edge->edge;
    vertex = edge->start_vertex;
    // Closed as a success, so the blocks are outside the reach of any step that a row opens and
    // gives up.
    change_step_end(1, 0);
    // A 2 by 3 rectangle in the plane z = 0. The good sweep vector (0, 0, 4) leaves that plane at
    // right angles, while the row with (1, 1, 0) stays in it and would sweep no volume. The sheet
    // body comes back through the second argument, the half-edge to sweep as the result.
    profile = committed([&] { return sweep_sheet_fixture::sheet_profile({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, &sheet); });
    // A closed rectangle in the plane y = 0 with x from 1 to 2 and z from 0 to 3. It keeps a
    // distance of 1 from the z axis, so the ordinary axis of the revolve rows is a valid one. The
    // row that moves the axis to x = 1.5 puts it between x = 1 and x = 2, through the middle of
    // the profile.
    wire_profile = committed([&] {
      Body *wire = topology_construction::polyline_body({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true);
      return wire->first_wire->first_half_edge;
    });
    // The lambda could return only the half-edge, so the body is found again through the wire that
    // owns it. The body is needed for the saved text, the offset rows and the last imprint row.
    wire_body = wire_profile->wire()->body;
    // Settings that are good in themselves, so that a row passing them to facet_settings_set or to
    // a faceting entry is refused for its other arguments.
    settings = committed([&] {
      FacetSettings *made = nullptr;
      facet_settings_create(&made);
      return made;
    });
    // Taken once and never written to afterwards. The loft rows work on copies, so a row that
    // overwrites a half-edge in its chain leaves these intact for the next one. The choice of
    // faces 0 and 1 relies on faces_of listing two opposite faces of the block first.
    low_chain = loop_chain(faces_of(blank)[0]);
    high_chain = loop_chain(faces_of(blank)[1]);
    // Made from the same corners as the tool, so only the placement separates the two. The NaN
    // sits in the translation alone: the body's own geometry is sound, and an entry finds the
    // trouble only if it looks at the transform.
    nan_placed = committed([&] {
      Body *b = block_body({1, 1, 1}, {3, 3, 3});
      Transform placement;
      placement.translation.z = NaN;
      b->set_transform(new TransformEntity(&placement));
      return b;
    });
  }

  // The saved text of every body of the model.
  std::vector<std::string> model_text() {
    // The order is fixed, because the vectors are compared element by element: a difference at
    // index 0 is the blank, 1 the tool, 2 the sheet and 3 the wire.
    return {saved_text(blank), saved_text(tool), saved_text(sheet), saved_text(wire_body)};
  }

  Body *blank = nullptr;
  Body *tool = nullptr;
  Body *sheet = nullptr;
  Body *wire_body = nullptr;
  Body *nan_placed = nullptr;
  FacetSettings *settings = nullptr;
  // The half-edges of two opposite faces of the blank, the unspoiled originals from which each
  // loft row starts.
  std::vector<HalfEdge *> low_chain, high_chain;
  Face *face = nullptr;
  Edge *edge = nullptr;
  Vertex *vertex = nullptr;
  // A half-edge of the sheet's face, the profile for sweeps along a vector. One revolve row passes
  // it on purpose, to have a face profile refused where the others give the wire.
  HalfEdge *profile = nullptr;
  HalfEdge *wire_profile = nullptr;
};

// The arguments are set up first, then the table of calls, then the snapshot, and only then does
// any call run. The lambdas capture by reference, so every local they use has to stay in this
// scope until the loop is done. All rows share one model, which is why each is undone and compared
// before the next begins.
TEST_F(HostileInputTest, EveryRowGivesACodeWithAMessageAndChangesNothing) {
  // The bad value sits in a different coordinate from point to point: x for NaN, y for infinity, z
  // for the huge one. A check that looked at the first coordinate only would miss two of the
  // three.
  const Point3 origin(0, 0, 0), one(1, 0, 0), nan_point(NaN, 0, 0), inf_point(0, INF, 0),
      huge_point(0, 0, HUGE_VALUE), negative_huge(-HUGE_VALUE, 0, 0);
  // The tiny vector is not zero, so a comparison with exact zero accepts it. Its length of 1e-12
  // has to be refused by a tolerance instead.
  const Vector3 up(0, 0, 4), z(0, 0, 1), zero(0, 0, 0), nan_vector(0, NaN, 1), inf_vector(INF, 0, 0),
      huge_vector(0, 0, HUGE_VALUE), tiny(0, 0, 1e-12);
  // The sweep about an axis takes its angle, segment count and vectors by address, which is why
  // the values need names. The half turn is in radians and falls just short of pi, 3.14159 against
  // 3.14159265. The infinite angle is negative, so a test against an upper limit alone does not
  // stop it.
  const double half_turn = 3.14159, nan_angle = NaN, inf_angle = -INF, huge_angle = HUGE_VALUE, zero_angle = 0.0;
  // The huge count still fits a 32-bit int, whose largest value is 2147483647, but twice the count
  // does not. It has to be refused before it is multiplied or used to reserve memory.
  const int exact = 0, negative_count = -5, huge_count = 2000000000;
  Transform nan_transform;
  nan_transform.scale = NaN;
  // Converting to the base class first lets the compiler give the address of the edge's
  // ModelObject part. The rows reinterpret that address as a face, body, shell, region or
  // half-edge, and an entry can then tell the mistake by asking the object for its type.
  ModelObject *edge_object = edge;
  // From here on are places for results. They are passed so that an entry is refused for its
  // hostile argument and not for a missing output; the test does not look at what is put in them.
  Edge *made = nullptr;
  Body *out = nullptr;
  Point3 closest;
  ObjectList edges;
  MeshHandle *mesh = nullptr;
  VertexLayoutObject *layout = nullptr;
  FacetSettings *got_settings = nullptr;
  // The first list is the good one. The second leaves out id 0, and the row using it has a
  // matching count of 1, so the missing id is the only thing wrong with that call.
  const int layout_ids[2] = {0, 1}, normal_only[1] = {1};
  // Two boundaries on opposite faces of the blank, with the tangent scale asked for; each row
  // spoils one field of a fresh copy.
  std::vector<HalfEdge *> low, high;
  // One array serves all the loft rows. The lambda refills it on each call, and since the calls
  // stand inside the row lambdas this happens when a row runs, not while the table is built.
  LoftBoundary boundaries[2];
  const auto lofted = [&](double tangent_scale) {
    // The copies must be assigned before their addresses are taken below, because assigning to a
    // vector may move its storage. They are declared outside the lambda so that the boundaries
    // still point at live memory after it returns.
    low = low_chain;
    high = high_chain;
    boundaries[0] = {static_cast<int>(low.size()), low.data(), 0, tangent_scale};
    boundaries[1] = {static_cast<int>(high.size()), high.data(), 0, tangent_scale};
    // Points to the first of the two boundaries and holds until the next call refills them. A row
    // may therefore write through it freely, as the one setting b[1].half_edge_count to -1 does.
    return boundaries;
  };
  // Edge lists of the two bodies for the stitch at edges.
  ObjectList edges_a, edges_b, no_edges, face_listed;
  // Each good list holds one edge of its own body, so the lengths agree at 1. The empty list gives
  // 1 against 0 for the row on different lengths. The list with the face also has length 1, so it
  // passes a comparison of lengths and is refused only when the type of its entry is looked at.
  edges_a.add(edge);
  edges_b.add(faces_of(tool)[0]->first_loop->first_half_edge->edge);
  face_listed.add(face);
  // The name labels any failure in the output, and the call gives the code, with 0 standing for no
  // refusal.
  struct Row {
    const char *name;
    std::function<int()> call;
  };
  // The wrapper follows from how an entry reports: code_of for the outside operations, sweep_code,
  // stitch_code and facet_code for a last error kept apart, raised_code for those that raise.
  // Entries that need an open change step get in_step around that. For a new row, spoil one
  // argument and keep the rest good, since otherwise the code may come from a different check than
  // the one the name promises.
  const std::vector<Row> rows = {
      // The straight-edge operation.
      {"straight edge, NaN start", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &nan_point, &one, &made); }); }},
      {"straight edge, infinite end", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &origin, &inf_point, &made); }); }},
      {"straight edge, huge end", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &origin, &huge_point, &made); }); }},
      {"straight edge, huge negative start", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &negative_huge, &one, &made); }); }},
      {"straight edge, zero length", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &one, &one, &made); }); }},
      {"straight edge, no start", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, nullptr, &one, &made); }); }},
      {"straight edge, no output", [&] { return code_of([&](OpResult *r) { return op_straight_edge(r, &origin, &one, nullptr); }); }},
      // Face queries.
      {"closest point, no face", [&] { return code_of([&](OpResult *r) { return op_face_closest_point(r, &origin, nullptr, &closest); }); }},
      {"closest point, an edge for a face", [&] { return code_of([&](OpResult *r) { return op_face_closest_point(r, &origin, reinterpret_cast<Face *>(edge_object), &closest); }); }},
      {"closest point, NaN position", [&] { return code_of([&](OpResult *r) { return op_face_closest_point(r, &nan_point, face, &closest); }); }},
      {"closest point, huge position", [&] { return code_of([&](OpResult *r) { return op_face_closest_point(r, &huge_point, face, &closest); }); }},
      {"iso u, no face", [&] { return code_of([&](OpResult *r) { return op_face_iso_curves_u(r, 0.5, nullptr, nullptr, &edges); }); }},
      {"iso u, NaN parameter", [&] { return code_of([&](OpResult *r) { return op_face_iso_curves_u(r, NaN, face, nullptr, &edges); }); }},
      {"iso v, infinite parameter", [&] { return code_of([&](OpResult *r) { return op_face_iso_curves_v(r, INF, face, nullptr, &edges); }); }},
      {"iso v, NaN transform", [&] { return code_of([&](OpResult *r) { return op_face_iso_curves_v(r, 0.5, face, &nan_transform, &edges); }); }},
      // Topology operations.
      {"vertex edges, no vertex", [&] { return code_of([&](OpResult *r) { return op_vertex_edges(r, nullptr, &edges); }); }},
      {"vertex edges, a body for a vertex", [&] { return code_of([&](OpResult *r) { return op_vertex_edges(r, reinterpret_cast<Vertex *>(blank), &edges); }); }},
      {"reverse wires, no body", [&] { return code_of([&](OpResult *r) { return op_reverse_wires(r, nullptr); }); }},
      {"reverse wires, a face for a body", [&] { return code_of([&](OpResult *r) { return op_reverse_wires(r, reinterpret_cast<Body *>(face)); }); }},
      {"face to body, no face", [&] { return code_of([&](OpResult *r) { return op_face_to_body(r, nullptr, &out); }); }},
      {"delete, no object", [&] { return code_of([&](OpResult *r) { return op_delete_object(r, nullptr); }); }},
      // Booleans.
      {"boolean, no blank", [&] { return code_of([&](OpResult *r) { return op_boolean(r, nullptr, tool, BOOLEAN_UNION, &out); }); }},
      {"boolean, no tool", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, nullptr, BOOLEAN_UNION, &out); }); }},
      {"boolean, an edge for a tool", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, reinterpret_cast<Body *>(edge_object), BOOLEAN_UNION, &out); }); }},
      {"boolean, the blank as its tool", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, blank, BOOLEAN_UNION, &out); }); }},
      {"boolean, operation 0", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, tool, 0, &out); }); }},
      {"boolean, negative operation", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, tool, -3, &out); }); }},
      {"boolean, a tool placed at NaN", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, nan_placed, BOOLEAN_UNION, &out); }); }},
      {"boolean, a sheet for a solid", [&] { return code_of([&](OpResult *r) { return op_boolean(r, blank, sheet, BOOLEAN_SUBTRACTION, &out); }); }},
      // Sweeps along a vector.
      {"sweep, no profile", [&] { return sweep_code([&] { return sweep_along_vector(nullptr, 0, &up, nullptr, 0, 0); }); }},
      {"sweep, no vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, nullptr, nullptr, 0, 0); }); }},
      {"sweep, NaN vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &nan_vector, nullptr, 0, 0); }); }},
      {"sweep, infinite vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &inf_vector, nullptr, 0, 0); }); }},
      {"sweep, huge vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &huge_vector, nullptr, 0, 0); }); }},
      {"sweep, zero vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &zero, nullptr, 0, 0); }); }},
      {"sweep, tiny vector", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &tiny, nullptr, 0, 0); }); }},
      {"sweep, vector in the profile plane", [&] { const Vector3 in_plane(1, 1, 0); return sweep_code([&] { return sweep_along_vector(profile, 0, &in_plane, nullptr, 0, 0); }); }},
      {"sweep, NaN draft", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &up, &nan_angle, 0, 0); }); }},
      {"sweep, huge draft", [&] { return sweep_code([&] { return sweep_along_vector(profile, 0, &up, &huge_angle, 0, 0); }); }},
      // Sweeps about an axis.
      {"revolve, no profile", [&] { return sweep_code([&] { return sweep_about_axis(nullptr, &origin, &z, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, no axis point", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, nullptr, &z, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, no axis direction", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, nullptr, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, no angle", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, nullptr, &exact, nullptr, 0, 0); }); }},
      {"revolve, no segments", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &half_turn, nullptr, nullptr, 0, 0); }); }},
      {"revolve, NaN axis point", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &nan_point, &z, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, infinite axis", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &inf_vector, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, zero axis", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &zero, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, NaN angle", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &nan_angle, &exact, nullptr, 0, 0); }); }},
      {"revolve, infinite angle", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &inf_angle, &exact, nullptr, 0, 0); }); }},
      {"revolve, zero angle", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &zero_angle, &exact, nullptr, 0, 0); }); }},
      {"revolve, negative segments", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &half_turn, &negative_count, nullptr, 0, 0); }); }},
      {"revolve, huge segments", [&] { return sweep_code([&] { return sweep_about_axis(wire_profile, &origin, &z, &half_turn, &huge_count, nullptr, 0, 0); }); }},
      {"revolve, a face profile", [&] { return sweep_code([&] { return sweep_about_axis(profile, &origin, &z, &half_turn, &exact, nullptr, 0, 0); }); }},
      {"revolve, axis across the profile", [&] { const Point3 across(1.5, 0, 0); return sweep_code([&] { return sweep_about_axis(wire_profile, &across, &z, &half_turn, &exact, nullptr, 0, 0); }); }},
      // Edge makers and the profile offset, below the frame: they raise.
      {"ellipse, ratio 0", [&] { return raised_code([&] { make_ellipse_edge(&origin, &z, &up, 0.0, 0.0, 1.0); }); }},
      {"ellipse, NaN angle", [&] { return raised_code([&] { make_ellipse_edge(&origin, &z, &up, 0.5, NaN, 1.0); }); }},
      {"offset, zero direction", [&] { return raised_code([&] { sweep_segment_side_edges(wire_body, 0.5, zero, OFFSET_CORNER_ARC, 0); }); }},
      {"offset, NaN distance", [&] { return raised_code([&] { sweep_segment_side_edges(wire_body, NaN, z, OFFSET_CORNER_ARC, 0); }); }},
      // Lofts, below the frame: they raise before any section is made.
      {"loft, negative count", [&] { return in_step([&] { return raised_code([&] { loft_surface(-2, lofted(0.0)); }); }); }},
      {"loft, no boundaries", [&] { return in_step([&] { return raised_code([&] { loft_surface(2, nullptr); }); }); }},
      {"loft, NaN tangent scale", [&] { return in_step([&] { return raised_code([&] { loft_surface(2, lofted(NaN)); }); }); }},
      {"loft, infinite tangent scale", [&] { return in_step([&] { return raised_code([&] { loft_surface(2, lofted(-INF)); }); }); }},
      {"loft, huge tangent scale", [&] { return in_step([&] { return raised_code([&] { loft_surface(2, lofted(HUGE_VALUE)); }); }); }},
      {"loft, negative half-edge count", [&] { return in_step([&] { LoftBoundary *b = lofted(0.0); b[1].half_edge_count = -1; return raised_code([&] { loft_surface(2, b); }); }); }},
      {"loft, no half-edges", [&] { return in_step([&] { LoftBoundary *b = lofted(0.0); b[0].half_edges = nullptr; return raised_code([&] { loft_surface(2, b); }); }); }},
      {"loft, an edge for a half-edge", [&] { return in_step([&] { LoftBoundary *b = lofted(0.0); b[1].half_edges[0] = reinterpret_cast<HalfEdge *>(edge_object); return raised_code([&] { loft_surface(2, b); }); }); }},
      {"loft, a chain whose half-edges do not meet", [&] { return in_step([&] { LoftBoundary *b = lofted(0.0); b[0].half_edges[1] = high_chain[0]; return raised_code([&] { loft_surface(2, b); }); }); }},
      {"loft sheet, NaN tangent scale", [&] { return in_step([&] { return raised_code([&] { loft_sheet_body(2, lofted(NaN)); }); }); }},
      {"loft sheet, no boundaries", [&] { return in_step([&] { return raised_code([&] { loft_sheet_body(3, nullptr); }); }); }},
      {"loft sheet, a face for a half-edge", [&] { return in_step([&] { LoftBoundary *b = lofted(1.0); b[0].half_edges[1] = reinterpret_cast<HalfEdge *>(face); return raised_code([&] { loft_sheet_body(2, b); }); }); }},
      // Faceting settings: nothing is stored from a refused call.
      {"facet settings, none", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(nullptr, 0, 0, 0.1, 15, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, NaN view deviation", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, NaN, 0, 0.1, 15, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, negative model deviation", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, 0, -0.1, 15, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, infinite aspect", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, INF, 0.1, 15, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, NaN angle", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, 0, 0.1, NaN, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, negative angle", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, 0, 0.1, -15, 0, 0, 0, 0, 0); }); }); }},
      {"facet settings, huge silhouette deviation", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, 0, 0.1, 15, HUGE_VALUE, 0, 0, 0, 0); }); }); }},
      {"facet settings, negative minimum edge", [&] { return in_step([&] { return facet_code([&] { return facet_settings_set(settings, 0, 0, 0.1, 15, 0, -1, 0, 0, 0); }); }); }},
      // Faceting entries.
      {"facet body, none", [&] { return in_step([&] { return facet_code([&] { return facet_body(nullptr); }); }); }},
      {"facet body, a face for a body", [&] { return in_step([&] { return facet_code([&] { return facet_body(reinterpret_cast<Body *>(face)); }); }); }},
      {"facet body, placed at NaN", [&] { return in_step([&] { return facet_code([&] { return facet_body(nan_placed); }); }); }},
      {"facet region, none", [&] { return in_step([&] { return facet_code([&] { return facet_region(nullptr, 0, nullptr, nullptr, nullptr); }); }); }},
      {"facet region, NaN transform", [&] { return in_step([&] { return facet_code([&] { return facet_region(blank->first_region, 1, settings, nullptr, &nan_transform); }); }); }},
      {"facet shell, a body for a shell", [&] { return in_step([&] { return facet_code([&] { return facet_shell(reinterpret_cast<Shell *>(blank), 0, nullptr, nullptr, nullptr); }); }); }},
      {"facet shell, NaN transform", [&] { return in_step([&] { return facet_code([&] { return facet_shell(blank->first_region->first_shell, 1, settings, nullptr, &nan_transform); }); }); }},
      {"facet face, none", [&] { return in_step([&] { return facet_code([&] { return facet_face_entry(nullptr, 0, nullptr, nullptr, nullptr); }); }); }},
      {"facet face, an edge for a face", [&] { return in_step([&] { return facet_code([&] { return facet_face_entry(reinterpret_cast<Face *>(edge_object), 0, nullptr, nullptr, nullptr); }); }); }},
      {"facet face, NaN transform", [&] { return in_step([&] { return facet_code([&] { return facet_face_entry(face, 1, settings, nullptr, &nan_transform); }); }); }},
      {"facet settings on a body, none", [&] { return in_step([&] { return facet_code([&] { return facet_set_body_settings(nullptr, settings, 1); }); }); }},
      {"facet settings on a face, an edge for a face", [&] { return in_step([&] { return facet_code([&] { return facet_set_face_settings(reinterpret_cast<Face *>(edge_object), settings); }); }); }},
      {"facet settings create, no out", [&] { return in_step([&] { return facet_code([&] { return facet_settings_create(nullptr); }); }); }},
      {"facet layout create, no out", [&] { return in_step([&] { return facet_code([&] { return facet_layout_create(2, layout_ids, nullptr); }); }); }},
      {"facet layout create, count 0", [&] { return in_step([&] { return facet_code([&] { return facet_layout_create(0, layout_ids, &layout); }); }); }},
      {"facet layout create, negative count", [&] { return in_step([&] { return facet_code([&] { return facet_layout_create(-2, layout_ids, &layout); }); }); }},
      {"facet layout create, no ids", [&] { return in_step([&] { return facet_code([&] { return facet_layout_create(2, nullptr, &layout); }); }); }},
      {"facet layout create, ids without the position", [&] { return in_step([&] { return facet_code([&] { return facet_layout_create(1, normal_only, &layout); }); }); }},
      {"facet layout set, no object", [&] { return in_step([&] { return facet_code([&] { return facet_layout_set(2, layout_ids, nullptr); }); }); }},
      {"facet layout on a shell, none", [&] { return in_step([&] { return facet_code([&] { return facet_set_shell_layout(nullptr, nullptr, 1); }); }); }},
      {"facet layout on a region, a face for a region", [&] { return in_step([&] { return facet_code([&] { return facet_set_region_layout(reinterpret_cast<Region *>(face), nullptr, 0); }); }); }},
      {"facet own settings, no out", [&] { return in_step([&] { return facet_code([&] { return facet_get_body_settings(blank, nullptr); }); }); }},
      {"facet own settings, no face", [&] { return in_step([&] { return facet_code([&] { return facet_get_face_settings(nullptr, &got_settings); }); }); }},
      {"facet own layout, an edge for a shell", [&] { return in_step([&] { return facet_code([&] { return facet_get_shell_layout(reinterpret_cast<Shell *>(edge_object), &layout); }); }); }},
      {"facet has mesh, no face", [&] { return in_step([&] { return facet_code([&] { int flag = 0; return facet_face_has_mesh(nullptr, &flag); }); }); }},
      {"discard facets, no body", [&] { return in_step([&] { return facet_code([&] { return facet_discard_body(nullptr); }); }); }},
      {"discard facets, a face for a region", [&] { return in_step([&] { return facet_code([&] { return facet_discard_region(reinterpret_cast<Region *>(face)); }); }); }},
      {"discard facets, no shell", [&] { return in_step([&] { return facet_code([&] { return facet_discard_shell(nullptr); }); }); }},
      {"discard facets, no face", [&] { return in_step([&] { return facet_code([&] { return facet_discard_face_entry(nullptr); }); }); }},
      {"gather meshes, no body", [&] { return in_step([&] { return facet_code([&] { return facet_body_mesh(nullptr, &mesh, 1); }); }); }},
      {"gather meshes, an edge for a region", [&] { return in_step([&] { return facet_code([&] { return facet_region_mesh(reinterpret_cast<Region *>(edge_object), &mesh, 0); }); }); }},
      {"gather meshes, no shell", [&] { return in_step([&] { return facet_code([&] { return facet_shell_mesh(nullptr, &mesh, 1); }); }); }},
      {"face mesh, a body for a face", [&] { return in_step([&] { return facet_code([&] { return facet_face_mesh_entry(reinterpret_cast<Face *>(blank), &mesh, 0); }); }); }},
      {"fit depth, NaN corner", [&] { return facet_code([&] { return facet_fit_depth_range(Box3(nan_point, one)); }); }},
      {"fit depth, infinite corner", [&] { return facet_code([&] { return facet_fit_depth_range(Box3(origin, Point3(1, INF, 1))); }); }},
      {"fit depth, huge corner", [&] { return facet_code([&] { return facet_fit_depth_range(Box3(negative_huge, one)); }); }},
      {"view, NaN eye", [&] { return facet_code([&] { facet_set_view(nan_point, origin, z, 1, 4.0); return 0; }); }},
      {"view, infinite up", [&] { return facet_code([&] { facet_set_view(huge_point, origin, inf_vector, 1, 4.0); return 0; }); }},
      {"view, huge size", [&] { return facet_code([&] { facet_set_view(one, origin, z, 1, HUGE_VALUE); return 0; }); }},
      {"depth range, NaN near", [&] { return facet_code([&] { facet_set_depth_range(NaN, 10.0); return 0; }); }},
      {"depth range, infinite far", [&] { return facet_code([&] { facet_set_depth_range(1.0, INF); return 0; }); }},
      {"viewport, NaN aspect", [&] { return facet_code([&] { facet_set_viewport(640, 480, NaN, 0.0); return 0; }); }},
      // Stitching.
      {"stitch, no first body", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies(nullptr, tool, 0); }); }); }},
      {"stitch, no second body", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies(blank, nullptr, 1); }); }); }},
      {"stitch, a face for a body", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies(blank, reinterpret_cast<Body *>(face), 0); }); }); }},
      {"stitch, a body placed at NaN", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies(nan_placed, tool, 0); }); }); }},
      {"stitch at edges, no first body", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(nullptr, tool, &edges_a, &edges_b); }); }); }},
      {"stitch at edges, a body placed at NaN", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(blank, nan_placed, &edges_a, &edges_b); }); }); }},
      {"stitch at edges, no first list", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(blank, tool, nullptr, &edges_b); }); }); }},
      {"stitch at edges, no second list", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(blank, tool, &edges_a, nullptr); }); }); }},
      {"stitch at edges, lists of different lengths", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(blank, tool, &edges_a, &no_edges); }); }); }},
      {"stitch at edges, a face listed for an edge", [&] { return in_step([&] { return stitch_code([&] { return stitch_bodies_at_edges(blank, tool, &edges_a, &face_listed); }); }); }},
      // Imprint, below the frame: it raises.
      {"imprint, no body", [&] { return in_step([&] { return raised_code([&] { delete imprint_intersection_wires(nullptr); }); }); }},
      {"imprint, a face for a body", [&] { return in_step([&] { return raised_code([&] { delete imprint_intersection_wires(reinterpret_cast<Body *>(face)); }); }); }},
      {"imprint, a body placed at NaN", [&] { return in_step([&] { return raised_code([&] { delete imprint_intersection_wires(nan_placed); }); }); }},
      {"imprint, a solid for the wires", [&] { return in_step([&] { return raised_code([&] { delete imprint_intersection_wires(blank); }); }); }},
      {"imprint, wires that no intersection made", [&] { return in_step([&] { return raised_code([&] { delete imprint_intersection_wires(wire_body); }); }); }},
  };
  // Taken after all the arguments exist, so that anything they hold is part of the starting state.
  // The two records catch different things: the text shows a changed value where the number of
  // objects stayed the same, the counts show an object left behind that no body refers to.
  const std::vector<std::string> text_before = model_text();
  // Kept by pool and not as one total, so an element lost in one pool cannot cancel out an extra
  // one in another.
  const std::map<std::string, long> pools_before = pool_live_elements();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int code = row.call();
    // A plain expectation, so the later checks and the undoing below can still run. Code 0 means
    // the entry accepted the argument or refused it without saying why.
    EXPECT_NE(code, 0) << "no code";
    // This code is not 0 and would pass as a refusal, although it says nothing about the argument.
    // A row that fails here usually wants in_step around its call.
    EXPECT_NE(code, MSG_LOG_CHANGE_OUTSIDE_STEP) << "a change was refused, not the argument";
    // Looked up in the message table by number, which shows that the code is a real one and not a
    // stray value.
    const MessageEntry *message = msg_find(code);
    // An assertion and not an expectation, because the next line reads through the pointer. It
    // ends the whole test, so the rows after this one do not run until the code has a message.
    ASSERT_NE(message, nullptr) << "code " << code << " has no message";
    // An entry in the table is not enough: one with empty text would tell the caller nothing. The
    // comparison is of the characters, not of the pointers.
    EXPECT_STRNE(msg_entry_text(message), "");
    // A failed step stays until the next one begins; an empty step rolls it back.
    change_step_begin(0);
    // Nothing happens between begin and end, so keeping this step adds nothing to the model. It
    // has to come before the two comparisons, which would otherwise see the changes of a failed
    // step still waiting to be undone and blame the row for them.
    change_step_end(1, 0);
    // Compared with the state before the first row, not before this one. A change that stays is
    // therefore reported again by the rows that follow, and the first row named in the output is
    // the one that caused it.
    EXPECT_EQ(model_text(), text_before);
    EXPECT_EQ(pool_live_elements(), pools_before);
  }
}

}  // namespace
