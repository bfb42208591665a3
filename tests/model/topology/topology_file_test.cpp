/*
 * Saves topology graphs to bytes, restores them and compares the result with the source, across
 * file versions and text, binary and tagged encodings. The parameterized tests do this for a cube
 * with and without geometry, compare dumps, and save the restored graph again to get identical
 * bytes. The other tests cover what version 100 cannot hold, which attribute data and use counts
 * survive, and damaged graphs that restoring must refuse. Save version, encoding option and
 * recount switch are set before the save they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/attributes/pair_attribute.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/vertex.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/support/raised_code.h"

namespace {

// The dump without the faces' flags, which older versions do not keep whole.
std::vector<std::string> dump_without_flags(ModelObject *root) {
  std::vector<std::string> dump = topology_dump(root);
  for (std::string &line : dump) {
    const std::size_t at = line.find(" flags=");
    // Everything from the marker to the end of the line goes, so fields printed after the flags
    // are not compared either. Lines without the marker stay whole.
    if (at != std::string::npos) line.erase(at);
  }
  return dump;
}

// The values index the prefixes in keep_seed, so the order of both must match.
enum Encoding { TEXT, BINARY, TAGGED };

// With MODEL_FILE_SEED_DIR set, the cube's files are kept there as a fuzzing corpus.
void keep_seed(Encoding encoding, int version, const std::string &bytes) {
  const char *dir = std::getenv("MODEL_FILE_SEED_DIR");
  if (dir == nullptr) return;
  static const char *const prefixes[] = {"text", "binary", "tagged"};
  // Version 105 as text gives the name text_topology_cube_105. The stream is binary so that no
  // line ending in the saved bytes is changed.
  std::ofstream out(std::string(dir) + "/" + prefixes[encoding] + "_topology_cube_" + std::to_string(version),
                    std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The minor number stands for file version 100 + minor, so 4 means version 104.
struct RoundTripCase {
  int minor;
  Encoding encoding;
};

class TopologyFileTest : public ModelFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(TopologyFileTest, CubeRoundTrips) {
  const RoundTripCase c = GetParam();
  CubeModel cube = cube_build();
  // These faces get flags that differ from the other faces', so a flag lost or put on the wrong
  // face shows up after restoring.
  cube.faces[1]->set_sense(1);
  cube.faces[2]->set_sidedness(1);
  cube.faces[2]->set_side_state(0);
  set_save_version(1, c.minor);
  // Tagged files are binary too; only this option tells them apart. It has to be cleared before
  // saving.
  if (c.encoding == TAGGED) opt_save_untagged_binary.set_int(0);
  // Both binary encodings pass 0, and the restore gets the same flag as the save.
  const int text = c.encoding == TEXT ? 1 : 0;
  // Warnings from earlier work must be gone, because the checks below also expect some to be
  // absent.
  clear_warnings();
  const std::string bytes = model_file_save_bytes(cube.body, text);
  const int version = 100 + c.minor;
  keep_seed(c.encoding, version, bytes);
  EXPECT_EQ(warned(MSG_OLD_VERSION_EDGE_PARAMS), version <= MODEL_FILE_VERSION_NO_REGION);
  // Face 2 is double-sided, which versions before 105 cannot express, so saving it there has to
  // warn.
  EXPECT_EQ(warned(MSG_OLD_VERSION_DOUBLE_SIDED_FACE), version < 105);

  auto *restored = static_cast<Body *>(model_file_restore_bytes(bytes, text));
  ASSERT_NE(restored, nullptr);
  ASSERT_NE(restored, cube.body);
  // The flags are left out even for version 105, where a single-sided face loses its side state.
  EXPECT_EQ(dump_without_flags(restored), dump_without_flags(cube.body));
  ASSERT_NE(restored->first_region, nullptr);
  Shell *shell = restored->first_region->first_shell;
  ASSERT_NE(shell, nullptr);
  // The dump is followed by direct checks of the back pointers from shell to region and from
  // region to body.
  EXPECT_EQ(shell->region, restored->first_region);
  EXPECT_EQ(restored->first_region->body, restored);
  std::vector<Face *> faces;
  // The limit of 10 ends the walk if the restored list is cyclic; the size check then fails
  // instead of the test hanging.
  for (Face *face = shell->first_face(); face != nullptr && faces.size() < 10; face = face->next_in_shell()) {
    faces.push_back(face);
  }
  ASSERT_EQ(faces.size(), 6u);
  // The sense survives in all tested versions, unlike the sidedness below.
  EXPECT_EQ(faces[1]->sense(), 1);
  if (version >= 105) {
    EXPECT_EQ(faces[0]->side_state(), 0) << "a single-sided face writes no side state; restored, it is cleared";
    EXPECT_EQ(faces[2]->sidedness(), 1);
    EXPECT_EQ(faces[2]->side_state(), 0);
  } else {
    for (Face *face : faces) {
      EXPECT_EQ(face->sidedness(), 0);
      EXPECT_EQ(face->side_state(), 0) << "an older file's face comes back single-sided with side state 0";
    }
  }
  for (int i = 0; i < 8; ++i) {
    // This looks at the source cube, not the copy: saving and restoring must leave its counts as
    // they were.
    const PointEntity *point = cube.vertices[i]->point;
    EXPECT_EQ(point->use_count, 1);
  }
  // Saving the restored graph gives the same file.
  EXPECT_EQ(model_file_save_bytes(restored, text), bytes);
}

// The tagged encoding is tried with version 105 only; text and binary run with 105, 104 and 100.
INSTANTIATE_TEST_SUITE_P(VersionsAndEncodings, TopologyFileTest,
                         ::testing::Values(RoundTripCase{5, TEXT}, RoundTripCase{5, BINARY}, RoundTripCase{5, TAGGED},
                                           RoundTripCase{4, TEXT}, RoundTripCase{4, BINARY}, RoundTripCase{0, TEXT},
                                           RoundTripCase{0, BINARY}));

using TopologyFileDamageTest = ModelFileTest;

TEST_F(TopologyFileDamageTest, CopyDriverGivesAnIsomorphicCube) {
  CubeModel cube = cube_build(true);
  cube.faces[3]->set_sidedness(1);
  ModelObject *copy = copy_object_graph(cube.body);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, cube.body);
  // The full dumps are compared here, flags included, since no file version stands between source
  // and copy. Face 3 is made double-sided so that the flags have something to show.
  EXPECT_EQ(topology_dump(copy), topology_dump(cube.body));
  auto *body = static_cast<Body *>(copy);
  for (Face *face = body->first_region->first_shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    ASSERT_NE(face->surface, nullptr);
    // A count of 1 means that the copy's surface is held by its own face alone and no source user
    // was carried along.
    EXPECT_EQ(face->surface->uses(), 1);
  }
}

TEST_F(TopologyFileDamageTest, OnlyTheFirstRegionGoesToAVersion100File) {
  CubeModel cube = cube_build();
  auto *second = new Region(new Shell(), nullptr);
  // The second region is linked both ways, into the list after the first and up to the body, so it
  // is a full part of the source graph.
  cube.region->set_next(second);
  second->set_body(cube.body);
  set_save_version(1, 0);
  clear_warnings();
  const std::string bytes = model_file_save_bytes(cube.body, 1);
  // Dropping the region may not happen silently.
  EXPECT_TRUE(warned(MSG_OLD_VERSION_SECOND_REGION));
  auto *restored = static_cast<Body *>(model_file_restore_bytes(bytes, 1));
  ASSERT_NE(restored->first_region, nullptr);
  EXPECT_EQ(restored->first_region->next, nullptr);
}

// Version 100 keeps no regions, so restoring has to make one. Two shells are used to show that the
// whole list is moved under it, with each shell pointing back to it.
TEST_F(TopologyFileDamageTest, AVersion100FileGetsOneRegionForItsShells) {
  CubeModel cube = cube_build();
  auto *second = new Shell();
  cube.shell->set_next(second);
  second->set_region(cube.region);
  set_save_version(1, 0);
  auto *restored = static_cast<Body *>(model_file_restore_bytes(model_file_save_bytes(cube.body, 0), 0));
  Region *region = restored->first_region;
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->body, restored);
  EXPECT_EQ(region->next, nullptr);
  Shell *first = region->first_shell;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->region, region);
  EXPECT_EQ(first->next->region, region) << "every shell of the body's list gets the made region";
  EXPECT_EQ(first->next->next, nullptr);
}

// The region is made for the shells; with none to hold, the body stays without one instead of
// getting an empty region.
TEST_F(TopologyFileDamageTest, AVersion100BodyWithoutShellHasNoRegion) {
  auto *body = new Body();
  set_save_version(1, 0);
  auto *restored = static_cast<Body *>(model_file_restore_bytes(model_file_save_bytes(body, 0), 0));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->first_region, nullptr);
}

TEST_F(TopologyFileDamageTest, OnlyTheRelationOfAPairAttributeIsKept) {
  auto *vertex = new Vertex(new PointEntity(1, 2, 3));
  // The attribute names its own vertex as the other entity and itself as partner, so both
  // references are set in the source. Null after restoring therefore means they were dropped, not
  // that they were never there.
  auto *pair = new PairAttribute(vertex, vertex, 6, vertex, 0);
  pair->set_partner(pair);
  auto *restored = static_cast<Vertex *>(model_file_restore_bytes(model_file_save_bytes(vertex, 1), 1));
  auto *copy = static_cast<PairAttribute *>(restored->first_attribute);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type_code(0), g_type_pair_attribute);
  EXPECT_EQ(copy->relation, 6);
  // The restored mode records that the other entity is missing, in agreement with the null pointer
  // below.
  EXPECT_EQ(copy->mode, PAIR_MODE_WITHOUT_OTHER_ENTITY);
  EXPECT_EQ(copy->entity, nullptr);
  EXPECT_EQ(copy->partner, nullptr);
  EXPECT_EQ(copy->owner, restored);
  EXPECT_DOUBLE_EQ(restored->point->position.z, 3.0);
}

TEST_F(TopologyFileDamageTest, UseCountsTravelOrAreRebuilt) {
  auto *point = new PointEntity(0, 0, 0);
  // Two vertices share the point, which makes two uses; the extra one below makes three.
  auto *edge = new Edge(new Vertex(point), new Vertex(point), nullptr, 0);
  point->add_use();  // a user outside the file
  const std::string kept = model_file_save_bytes(edge, 1);
  auto *restored = static_cast<Edge *>(model_file_restore_bytes(kept, 1));
  EXPECT_EQ(restored->start_vertex->point->use_count, 3) << "the count travels with the point";
  // With the switch on, the count follows from the references in the file, so the outside user
  // disappears and 2 remain.
  g_recount_uses = 1;
  const std::string rebuilt = model_file_save_bytes(edge, 1);
  restored = static_cast<Edge *>(model_file_restore_bytes(rebuilt, 1));
  // The switch is global and would change later tests if it stayed on.
  g_recount_uses = 0;
  EXPECT_EQ(restored->start_vertex->point->use_count, 2) << "one use per vertex that references it";
}

TEST_F(TopologyFileDamageTest, DamagedRingsAndReferencesAreRefused) {
  CubeModel cube = cube_build();
  // A loop ring that turns back before its first half-edge.
  HalfEdge *const *h = &cube.half_edges[0];
  // From h[0] the ring now runs 1, 2, 3, 1, 2, 3 and never returns to its start, so a walk waiting
  // for h[0] would not end.
  h[3]->next = h[1];
  const std::string lollipop = model_file_save_bytes(cube.body, 1);
  // The link is repaired right after saving, so the next case starts from an intact cube and its
  // error has one cause.
  h[3]->next = h[0];
  EXPECT_EQ(raised_code([&] { model_file_restore_bytes(lollipop, 1); }), MSG_TOPOLOGY_RING_BROKEN);
  // A loop whose reference names a vertex.
  Loop *loop = cube.loops[1];
  HalfEdge *first = loop->first_half_edge;
  // The vertex is first converted to the common base, then its address is passed off as a
  // half-edge. The file thus holds a reference to an existing object of the wrong class.
  loop->first_half_edge = reinterpret_cast<HalfEdge *>(static_cast<ModelObject *>(cube.vertices[0]));
  const std::string wrong_class = model_file_save_bytes(cube.body, 0);
  loop->first_half_edge = first;
  EXPECT_EQ(raised_code([&] { model_file_restore_bytes(wrong_class, 0); }), MSG_MODEL_FILE_BAD_INDEX);
  // A face-group parent chain that closes on itself.
  auto *a = new FaceGroup();
  auto *b = new FaceGroup();
  a->set_parent(b);
  b->set_parent(a);
  // The groups must hang on the shell, or saving the body would not reach them. The cycle is
  // reported with the code for a list that is too long.
  cube.shell->set_first_group(a);
  const std::string cyclic = model_file_save_bytes(cube.body, 1);
  EXPECT_EQ(raised_code([&] { model_file_restore_bytes(cyclic, 1); }), MSG_TOPOLOGY_LIST_TOO_LONG);
}

}  // namespace

namespace {

// A separate fixture class lets the same cases run on a cube with curves and surfaces, without the
// flag checks above.
class TopologyGeometryFileTest : public ModelFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(TopologyGeometryFileTest, CubeWithLinesAndPlanesRoundTrips) {
  const RoundTripCase c = GetParam();
  CubeModel cube = cube_build(true);
  set_save_version(1, c.minor);
  if (c.encoding == TAGGED) opt_save_untagged_binary.set_int(0);
  const int text = c.encoding == TEXT ? 1 : 0;
  const std::string bytes = model_file_save_bytes(cube.body, text);
  Body *restored = nullptr;
  // An error raised while restoring is caught and turned into a code, and restored stays null.
  // Code 0 means that nothing was raised.
  const int code = raised_code([&] { restored = static_cast<Body *>(model_file_restore_bytes(bytes, text)); });
  ASSERT_EQ(code, 0);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(dump_without_flags(restored), dump_without_flags(cube.body));
  int faces = 0;
  for (Face *face = restored->first_region->first_shell->first_face(); face != nullptr && faces < 10;
       face = face->next_in_shell()) {
    ++faces;
    ASSERT_NE(face->surface, nullptr);
    EXPECT_EQ(face->surface->type_code(0), g_type_code_plane_surface);
    EXPECT_EQ(face->surface->uses(), 1);
    // One edge per face is enough of a sample here; the dump comparison covers the graph as a
    // whole.
    Edge *edge = face->first_loop->first_half_edge->edge;
    ASSERT_NE(edge->curve, nullptr);
    EXPECT_EQ(edge->curve->type_code(0), g_type_line_curve);
    // Two faces meet at the edge, yet the curve has one use, because the edge holds it and not the
    // half-edges.
    EXPECT_EQ(edge->curve->uses(), 1);
    Interval range;
    edge->param_range(&range);
    // The lines are measured in length from the edge's start, so a unit cube edge runs from 0 to
    // 1.
    EXPECT_NEAR(range.low, 0.0, 1e-9);
    EXPECT_NEAR(range.high, 1.0, 1e-9);
  }
  EXPECT_EQ(faces, 6);
  EXPECT_EQ(model_file_save_bytes(restored, text), bytes);
}

INSTANTIATE_TEST_SUITE_P(VersionsAndEncodings, TopologyGeometryFileTest,
                         ::testing::Values(RoundTripCase{5, TEXT}, RoundTripCase{5, BINARY}, RoundTripCase{5, TAGGED},
                                           RoundTripCase{4, TEXT}, RoundTripCase{4, BINARY}, RoundTripCase{0, TEXT},
                                           RoundTripCase{0, BINARY}));

}  // namespace
