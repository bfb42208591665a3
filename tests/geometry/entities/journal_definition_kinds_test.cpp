// Curve and surface definitions as journal arguments: a replayed call receives the definition the
// journal names by its kind, and a garbled one is a replay error.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/text_writer.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/journal_replay.h"
#include "model/objects/op_result.h"
#include "runtime/messages/message_codes.h"
#include "tests/support/test_temp_path.h"

namespace {

// What the replayed call saw: the line's root and the plane's normal.
Point3 g_seen_root(0, 0, 0);
Vector3 g_seen_normal(0, 0, 0);
// Written on every replayed call, unlike the root and normal, which keep their last values when
// the cast fails.
bool g_seen_null_curve = false;

// Stands in for a real operation: it takes the replayed arguments and copies what the tests check
// into the globals, so nothing needs the definitions after the call. The cursor hands out
// arguments in sequence, so the curve must be taken before the surface.
OpResult *definitions_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  auto *curve = static_cast<CurveDef *>(cursor.take<void *>());
  auto *surface = static_cast<SurfaceDef *>(cursor.take<void *>());
  g_seen_null_curve = curve == nullptr;
  // A dynamic_cast of a null pointer gives null, so a missing curve skips this assignment safely.
  if (auto *line = dynamic_cast<LineDef *>(curve)) g_seen_root = line->root;
  if (auto *plane = dynamic_cast<PlaneDef *>(surface)) g_seen_normal = plane->normal;
  *result = OpResult{};
  return result;
}

// The name is the word that starts each record written below, and the argument kinds stand in the
// order in which definitions_command takes them.
JournalCommand g_definitions_command("test_definitions", definitions_command, 2, 0,
                                     {journal_arg_type(JOURNAL_ARG_CURVE_DEF),
                                      journal_arg_type(JOURNAL_ARG_SURFACE_DEF)});

std::string journal_path() { return test_temp_path("journal_definition_kinds.jnl"); }

// Replays just the first record of the file and returns its code. The journal is closed before
// returning, so a test can write the same path again.
int replay_one(const std::string &path) {
  EXPECT_EQ(journal_replay_open(path.c_str()), 1);
  const int code = journal_replay_next();
  journal_replay_close();
  return code;
}

TEST(JournalDefinitionKinds, ACallReceivesTheDefinitionsItsRecordNames) {
  const Point3 root(1.0, 2.0, 3.0);
  const UnitVector3 direction(0.0, 0.0, 1.0);
  const LineDef line(&root, &direction, 1.0);
  const Vector3 normal(0.0, 1.0, 0.0);
  const PlaneDef plane(&root, &normal);
  const std::string path = journal_path();
  {
    // The block ends the writer's life before the replay opens the file.
    TextWriter writer;
    ASSERT_EQ(writer.open(path.c_str()), 1);
    text_write_string(&writer, "\ntest_definitions ");
    curve_def_journal_write(&writer, &line);
    text_write_string(&writer, " ");
    surface_def_journal_write(&writer, &plane);
    text_write_string(&writer, " ( ) 0\n");
  }
  EXPECT_EQ(replay_one(path), 0);
  // The globals start at zero, so these values can only come from a call that received the line
  // and the plane.
  EXPECT_EQ(g_seen_root.x, 1.0);
  EXPECT_EQ(g_seen_root.z, 3.0);
  EXPECT_EQ(g_seen_normal.y, 1.0);

  {
    // Opens the same path again; this record has to take the place of the first, since replay_one
    // reads one record only.
    TextWriter writer;
    ASSERT_EQ(writer.open(path.c_str()), 1);
    text_write_string(&writer, "\ntest_definitions ");
    curve_def_journal_write(&writer, nullptr);
    text_write_string(&writer, " ");
    surface_def_journal_write(&writer, &plane);
    text_write_string(&writer, " ( ) 0\n");
  }
  EXPECT_EQ(replay_one(path), 0);
  EXPECT_TRUE(g_seen_null_curve) << "the null marker replays as no definition";
}

TEST(JournalDefinitionKinds, AGarbledOrUnknownDefinitionIsAReplayError) {
  const std::string path = journal_path();
  {
    TextWriter writer;
    ASSERT_EQ(writer.open(path.c_str()), 1);
    // The unknown word stands where the command expects its curve, so the replay answers with the
    // curve kind's message code.
    text_write_string(&writer, "\ntest_definitions NoSuchCurveKind 1 2 3 ( ) 0\n");
  }
  EXPECT_EQ(replay_one(path), MSG_CURVE_KIND_UNKNOWN);
}

}  // namespace
