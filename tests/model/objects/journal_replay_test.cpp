/*
 * Checks that a journal of operation calls can be read back and run again. The file registers
 * small commands whose handlers take their arguments from a cursor in the declared order and leave
 * what they saw in globals. The make and use commands also have recording wrappers around the same
 * call classes, so a session can be written and then replayed; other tests write the journal text
 * by hand. The fixture replays until a code of category 27 and compares the list of codes. The
 * last tests cover the object id map, the layout of the argument block and the registration of
 * commands.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/files/text_writer.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/journal_object_map.h"
#include "model/objects/journal_replay.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "tests/model/objects/test_widget.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/test_temp_path.h"

namespace {

// Per test, since the tests may run in parallel processes.
void write_text(const std::string &path, const std::string &text) {
  FILE *file = std::fopen(path.c_str(), "w");
  // A failed ASSERT leaves this helper only and the caller runs on, so a missing file also shows
  // up when the replay is opened.
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// What the test commands' replays saw.
std::vector<ModelObject *> g_used_objects;
// Counts recorded and replayed runs alike.
int g_make_runs = 0;

// make (int value) -> object: a new widget holding the value.
class MakeCall final : public OperationCall {
 public:
  explicit MakeCall(int value) : value_(value) {}
  void write_inputs(TextWriter *journal) const override {
    // An input is followed by the separator and an output is preceded by one, which gives lines
    // such as "test_make 3 ( ) 0 0xabc0": name, inputs, marks, code, outputs.
    text_write_string(text_write_int(journal, value_), JOURNAL_SEPARATOR);
  }
  int run() override {
    ++g_make_runs;
    made = new TestWidget(value_);
    return OP_SUCCESS;
  }
  void write_outputs(TextWriter *journal) const override {
    text_write_object(text_write_string(journal, JOURNAL_SEPARATOR), made);
  }
  // Null until run has made the widget; the wrapper and the replay handler both read it from here
  // afterwards.
  TestWidget *made = nullptr;

 private:
  int value_;
};

// use (object) -> nothing: remembers the object; 2001 for a widget whose value is negative.
class UseCall final : public OperationCall {
 public:
  explicit UseCall(ModelObject *object) : object_(object) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, object_), JOURNAL_SEPARATOR);
  }
  int run() override {
    // Remembered before the value is checked, so a call that fails is in the list too.
    g_used_objects.push_back(object_);
    // The cast is unchecked: any object given to this command has to be a TestWidget or null. Null
    // counts as success.
    auto *widget = static_cast<TestWidget *>(object_);
    return opframe_worker_code(widget == nullptr || widget->value >= 0);
  }

 private:
  ModelObject *object_;
};

// Each record needs the address of its handler and each handler names its record, so the handlers
// are declared first.
OpResult *make_command(OpResult *result, void *arguments);
OpResult *use_command(OpResult *result, void *arguments);

// The two numbers are the inputs and the outputs, and the types are listed in that order, inputs
// first.
JournalCommand g_make_command("test_make", make_command, 1, 1,
                              {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_OBJECT)});
JournalCommand g_use_command("test_use", use_command, 1, 0, {journal_arg_type(JOURNAL_ARG_OBJECT)});

OpResult *make_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  const int value = cursor.take<int>();
  // The reference points into the argument block, so the assignment after the run stores the new
  // object where the replay looks for the output. A plain copy would lose it.
  ModelObject *&made = cursor.take<ModelObject *>();
  MakeCall call(value);
  opframe_replay(result, &g_make_command, call);
  made = call.made;
  return result;
}

OpResult *use_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  UseCall call(cursor.take<ModelObject *>());
  return opframe_replay(result, &g_use_command, call);
}

// The recording side of the command: the same call class goes through opframe_run, which writes
// the record when a journal is being kept.
TestWidget *op_make(int value, int *code) {
  MakeCall call(value);
  OpResult result;
  opframe_run(&result, &g_make_command, call);
  *code = result.code;
  return call.made;
}

int op_use(ModelObject *object) {
  UseCall call(object);
  OpResult result;
  return opframe_run(&result, &g_use_command, call)->code;
}

// Every value kind read from a journal, kept as the handler saw it.
struct KindValues {
  int i;
  double d;
  char c;
  Vector3 v;
  UnitVector3 u;
  Point3 p;
  // Filled by matrices_command, which also overwrites the matrix inside t; the other members come
  // from kinds_command.
  Matrix3 m;
  Transform t;
  std::vector<int> ints;
  std::string text;
  bool elements_null;
};
KindValues g_kind_values;

OpResult *kinds_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  KindValues &k = g_kind_values;
  // The takes have to follow the type list of g_kinds_command exactly. One wrong type or order
  // would shift each value after it.
  k.i = cursor.take<int>();
  k.d = cursor.take<double>();
  k.c = cursor.take<char>();
  k.v = cursor.take<Vector3>();
  k.u = cursor.take<UnitVector3>();
  k.p = cursor.take<Point3>();
  k.t = cursor.take<Transform>();
  const JournalArray ints = cursor.take<JournalArray>();
  const JournalArray text = cursor.take<JournalArray>();
  // The elements are copied out, so the globals do not depend on the argument storage once the
  // handler returns. A count of 0 with a null address gives an empty range.
  k.ints.assign(static_cast<int *>(ints.elements), static_cast<int *>(ints.elements) + ints.count);
  k.text.assign(static_cast<char *>(text.elements), static_cast<std::size_t>(text.count));
  k.elements_null = ints.count == 0 && ints.elements == nullptr;
  *result = OpResult{};
  return result;
}

// An array type is named by adding the element's code to JOURNAL_ARG_ARRAY_FIRST. Both arrays at
// the end are written as a count followed by that many elements.
JournalCommand g_kinds_command("test_kinds", kinds_command, 9, 0,
                               {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_DOUBLE),
                                journal_arg_type(JOURNAL_ARG_CHAR), journal_arg_type(JOURNAL_ARG_VECTOR),
                                journal_arg_type(JOURNAL_ARG_UNIT_VECTOR), journal_arg_type(JOURNAL_ARG_POINT),
                                journal_arg_type(JOURNAL_ARG_TRANSFORM),
                                journal_arg_type(JOURNAL_ARG_ARRAY_FIRST + JOURNAL_ARG_INT),
                                journal_arg_type(JOURNAL_ARG_STRING)});

OpResult *matrices_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  g_kind_values.m = cursor.take<Matrix3>();
  g_kind_values.t.matrix = cursor.take<Matrix3>();
  *result = OpResult{};
  return result;
}
JournalCommand g_matrices_command("test_matrices", matrices_command, 2, 0,
                                  {journal_arg_type(JOURNAL_ARG_MATRIX), journal_arg_type(JOURNAL_ARG_MATRIX_ALT)});

// The values of test_kinds before its two counted arrays: all zero, the unit vector along z and
// the transform the identity.
const std::string ZERO_KINDS = "test_kinds 0 0 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 ";

// code (int) -> int: gives the code it is told, and 9 as its output when it succeeds.
OpResult *code_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  const int code = cursor.take<int>();
  // This take yields the output slot, which follows the input in the block; the 9 is written
  // straight into it.
  cursor.take<int>() = 9;
  *result = OpResult{code, nullptr};
  return result;
}
JournalCommand g_code_command("test_code", code_command, 1, 1,
                              {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_INT)});

class JournalReplayTest : public ModelTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and, in TearDown, taken down last, so the journal is shut
    // while the base is still in place.
    ModelTest::SetUp();
    g_used_objects.clear();
    g_make_runs = 0;
  }
  void TearDown() override {
    // A test that stops early can leave a replay or a recording open, so both are closed here
    // whatever the test did.
    journal_replay_close();
    OpResult off;
    op_journal_start(&off, 0, nullptr, 0);
    g_journal->close();
    set_journal(1);
    ModelTest::TearDown();
  }

  // Replays the text and gives the code of every call up to and including the first replay
  // error (a code of category 27).
  std::vector<int> replay_text(const std::string &text) {
    // Each call overwrites the same file and opens it anew, so one test can replay several texts
    // in turn.
    const std::string path = test_temp_path("replay.jnl");
    write_text(path, text);
    EXPECT_EQ(journal_replay_open(path.c_str()), 1);
    return replay_open_journal(false);
  }

  static std::vector<int> replay_open_journal(bool versioned) {
    std::vector<int> codes;
    // A recorded journal starts with a version number that is no command, so it is read before the
    // first record and put at the head of the list.
    if (versioned) codes.push_back(journal_replay_read_int());
    constexpr int bound = 100;
    // The bound keeps a replay that reports no error from looping without end.
    for (int i = 0; i < bound; ++i) {
      const int code = journal_replay_next();
      codes.push_back(code);
      // Integer division leaves the category: 2001 / 1000 is 2, so a failed operation does not
      // stop the loop.
      if (code / 1000 == 27) break;
    }
    return codes;
  }
};

TEST_F(JournalReplayTest, ARecordedSessionReplaysWithItsCodesAndObjectMapping) {
  const std::string path = test_temp_path("session.jnl");
  OpResult started;
  ASSERT_EQ(op_journal_start(&started, 1, path.c_str(), 0)->code, 0);
  // Starts at a value that is not success, so a wrapper that failed to set it would be noticed.
  int code = -1;
  TestWidget *first = op_make(5, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(op_use(first), 0);
  TestWidget *second = op_make(-7, &code);
  EXPECT_EQ(op_use(second), OP_WORKER_FAILED);
  EXPECT_EQ(op_use(first), 0);
  OpResult stopped;
  op_journal_start(&stopped, 0, nullptr, 0);
  // The file is closed before the replay opens it, so that the whole session can be read.
  g_journal->close();

  g_used_objects.clear();
  ASSERT_EQ(journal_replay_open(path.c_str()), 1);
  const std::vector<int> codes = replay_open_journal(true);
  // After the version and the start come make 5, use, make -7, use (which fails) and use again.
  // Stopping the journal leaves no entry in the list.
  const std::vector<int> expected = {105, 0, 0, 0, 0, OP_WORKER_FAILED, 0, MSG_REPLAY_END_OF_JOURNAL};
  EXPECT_EQ(codes, expected) << "the version, the journal start, then each call's recorded code";
  // Two runs while recording and two in the replay; unlike the used objects, this count was not
  // cleared in between.
  EXPECT_EQ(g_make_runs, 4);
  ASSERT_EQ(g_used_objects.size(), 3u);
  EXPECT_NE(g_used_objects[0], first) << "the replay uses the object it made, not the recorded one";
  EXPECT_EQ(static_cast<TestWidget *>(g_used_objects[0])->value, 5);
  EXPECT_EQ(static_cast<TestWidget *>(g_used_objects[1])->value, -7);
  // Both uses recorded the same id, so both have to reach the same new widget.
  EXPECT_EQ(g_used_objects[2], g_used_objects[0]);
}

TEST_F(JournalReplayTest, EveryValueKindReadsIntoItsAlignedPlace) {
  // The two zeros after ZERO_KINDS are the counts of the integer array and the string; no elements
  // follow them.
  EXPECT_EQ(replay_text("\n" + ZERO_KINDS + "0 0 ( ) 0\n"), (std::vector<int>{0, MSG_REPLAY_END_OF_JOURNAL}));
  EXPECT_TRUE(g_kind_values.elements_null) << "a count of 0 stores a null element address";

  // The values fall into groups: -12, 0.25 and 65, then three each for the vector, the unit vector
  // and the point. The transform takes sixteen: nine for the matrix, 10 20 30 for the translation,
  // 2 for the scale, then 1 0 0. Last come 3 with 4 5 6, and 2 with 104 105.
  EXPECT_EQ(replay_text("\ntest_kinds -12 0.25 65 1 2 3 0 3 4 5 6 7 "
                        "0 1 0 -1 0 0 0 0 1 10 20 30 2 1 0 0 "
                        "3 4 5 6 2 104 105 ( ) 0\n"
                        "test_matrices 1 0 0 0 2 0 0 0 3 9 8 7 6 5 4 3 2 1 ( ) 0\n"),
            (std::vector<int>{0, 0, MSG_REPLAY_END_OF_JOURNAL}));
  const KindValues &k = g_kind_values;
  EXPECT_EQ(k.i, -12);
  EXPECT_EQ(k.d, 0.25);
  // A character is written as its number, so 65 reads as 'A', and the string's 104 and 105 read as
  // "hi".
  EXPECT_EQ(k.c, 'A');
  EXPECT_EQ(k.v.x, 1.0);
  EXPECT_EQ(k.v.z, 3.0);
  // The text gives 0 3 4, whose length is 5, so the parts become 0, 0.6 and 0.8.
  EXPECT_DOUBLE_EQ(k.u.y, 0.6) << "a unit vector is normalised";
  EXPECT_DOUBLE_EQ(k.u.z, 0.8);
  EXPECT_EQ(k.p.x, 5.0);
  EXPECT_EQ(k.p.z, 7.0);
  EXPECT_EQ(k.t.translation.y, 20.0);
  EXPECT_EQ(k.t.scale, 2.0);
  EXPECT_EQ(k.t.rotation, 1);
  EXPECT_EQ(k.ints, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(k.text, "hi");
  // Elements 0, 4 and 8 are the diagonal of the nine values, here 1, 2 and 3.
  EXPECT_EQ(k.m.m[0], 1.0);
  EXPECT_EQ(k.m.m[4], 2.0);
  EXPECT_EQ(k.m.m[8], 3.0);
  // The second command replaced the matrix read with the transform, whose first element was 0.
  EXPECT_EQ(k.t.matrix.m[0], 9.0) << "the second matrix form reads the same text";
  EXPECT_EQ(k.t.matrix.m[8], 1.0);
}

TEST_F(JournalReplayTest, ReplayErrorsComeBackAsCodes) {
  // A name of this length leaves no room for the terminator and is refused as a name. The case
  // with one character less passes that check and fails at the lookup instead.
  const std::string long_name(JOURNAL_NAME_SIZE, 'n');
  struct Case {
    const char *what;
    std::string text;
    std::vector<int> codes;
  };
  // Each text gives a single code because the first replay error ends the loop. Errors in the
  // inputs, the result and the outputs have codes of their own, which tells how far the record was
  // read. A count of 2000000000 is refused because the few characters left could not hold so many
  // elements.
  const Case cases[] = {
      {"empty journal", "", {MSG_REPLAY_END_OF_JOURNAL}},
      {"only nested marks", "\n( ) ( ( ) )\n", {MSG_REPLAY_END_OF_JOURNAL}},
      {"unknown command", "\nno_such_command 1 ( ) 0\n", {MSG_REPLAY_UNKNOWN_COMMAND}},
      {"name differing in case", "\nTest_Code 1 ( ) 0\n", {MSG_REPLAY_UNKNOWN_COMMAND}},
      {"name too long", "\n" + long_name + " 1 ( ) 0\n", {MSG_REPLAY_BAD_COMMAND_NAME}},
      {"name just fits", "\n" + long_name.substr(1) + " 1 ( ) 0\n", {MSG_REPLAY_UNKNOWN_COMMAND}},
      {"garbled double", "\ntest_kinds 1 x.5 65", {MSG_REPLAY_BAD_INPUT}},
      {"input cut short", "\ntest_make", {MSG_REPLAY_BAD_INPUT}},
      {"negative count", "\n" + ZERO_KINDS + "-3 0 ( ) 0\n", {MSG_REPLAY_BAD_INPUT}},
      {"count beyond the journal", "\n" + ZERO_KINDS + "2000000000 1 2 ( ) 0\n", {MSG_REPLAY_BAD_INPUT}},
      {"string cut short", "\n" + ZERO_KINDS + "0 5 104 105", {MSG_REPLAY_BAD_INPUT}},
      {"garbled array element", "\n" + ZERO_KINDS + "2 1 x 0 ( ) 0\n", {MSG_REPLAY_BAD_INPUT}},
      {"unreadable result", "\ntest_code 0 ( ) zero\n", {MSG_REPLAY_BAD_RESULT}},
      {"unreadable output", "\ntest_code 0 ( ) 0 nine\n", {MSG_REPLAY_BAD_OUTPUT}},
      {"unmapped object", "\ntest_use 0x7f00deadbee0 ( ) 0\n", {MSG_REPLAY_UNMAPPED_OBJECT}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(replay_text(c.text), c.codes);
  }
}

TEST_F(JournalReplayTest, RecordedAndNewCodesDecideWhetherOutputsAreRead) {
  // Recorded 2001 (no outputs follow), replayed 0: 0, and the next record still parses.
  EXPECT_EQ(replay_text("\ntest_code 0 ( ) 2001\ntest_code 0 ( ) 0 9\n"),
            (std::vector<int>{0, 0, MSG_REPLAY_END_OF_JOURNAL}));
  // Recorded 0 with an output, failing on replay: the new code, the recorded output dropped.
  EXPECT_EQ(replay_text("\ntest_code 2001 ( ( nested 1 ( ) 0\n) ) 0 9\ntest_code 0 ( ) 0 9\n"),
            (std::vector<int>{OP_WORKER_FAILED, 0, MSG_REPLAY_END_OF_JOURNAL}));
}

TEST_F(JournalReplayTest, ObjectIdZeroIsNullAndOutputsMapIds) {
  // The make record pairs the id 0xabc0 with the widget made during this replay, and the later use
  // finds the widget by that id. The value 3 confirms that it is the same one.
  EXPECT_EQ(replay_text("\ntest_use 0 ( ) 0\ntest_make 3 ( ) 0 0xabc0\ntest_use 0xabc0 ( ) 0\n"),
            (std::vector<int>{0, 0, 0, MSG_REPLAY_END_OF_JOURNAL}));
  ASSERT_EQ(g_used_objects.size(), 2u);
  EXPECT_EQ(g_used_objects[0], nullptr);
  ASSERT_NE(g_used_objects[1], nullptr);
  EXPECT_EQ(static_cast<TestWidget *>(g_used_objects[1])->value, 3);
  EXPECT_EQ(journal_replay_open(test_temp_path("replay.jnl").c_str()), 1);
  EXPECT_EQ(g_journal_object_map, nullptr) << "opening a replay empties the map";
}

TEST_F(JournalReplayTest, ReplayedArgumentsAreCheckedWhateverTheOption) {
  // Checking is turned off for ordinary calls, yet the replay still has to refuse objects of the
  // wrong type, since the ids in a journal can name anything.
  set_check_arguments(0);
  // The journal names a widget where the operations take a face, a vertex and a body.
  EXPECT_EQ(replay_text("\ntest_make 3 ( ) 0 0xabc0\n"
                        "face_closest_point 0 0 0 0xabc0 ( ) 0 0 0 0\n"
                        "vertex_edges 0xabc0 ( ) 0\n"
                        "reverse_wires 0xabc0 ( ) 0\n"
                        "face_to_body 0xabc0 ( ) 0 0xdef0\n"
                        "delete_object 0 ( ) 0\n"),
            (std::vector<int>{0, MSG_ARG_NOT_A_FACE, MSG_ARG_NOT_A_VERTEX, MSG_ARG_NOT_A_BODY, MSG_ARG_NOT_A_FACE,
                              MSG_ARG_NULL_OBJECT, MSG_REPLAY_END_OF_JOURNAL}));
  // A failed EXPECT does not leave the test, so checking is turned on again even then.
  set_check_arguments(1);
}

TEST_F(JournalReplayTest, TheTraceShowsEachCommandItsValuesAndCodes) {
  CapturedStream trace;
  FILE *const previous_file = g_debug_file;
  const int previous_level = trace_journal_replay.level;
  // The debug file and the trace level are globals. They are put back before the text is checked,
  // so nothing traced later goes to the captured stream.
  g_debug_file = trace.file();
  trace_journal_replay.level = 30;
  replay_text("\ntest_kinds -12 0.25 65 1 2 3 0 3 4 5 6 7 0 1 0 -1 0 0 0 0 1 10 20 30 2 1 0 0 3 4 5 6 2 104 105 ( ) 0\n"
              "test_matrices 1 0 0 0 2 0 0 0 3 9 8 7 6 5 4 3 2 1 ( ) 0\n"
              "test_make 3 ( ) 0 0xabc0\ntest_code 0 ( ) 0 4\n");
  trace_journal_replay.level = previous_level;
  g_debug_file = previous_file;
  const std::string text = trace.text();
  EXPECT_NE(text.find("replaying test_kinds: 9 inputs, 0 outputs"), std::string::npos) << text;
  EXPECT_NE(text.find("input array of 3"), std::string::npos);
  EXPECT_NE(text.find("output object TestWidget"), std::string::npos);
  // The trace shows the recorded id beside the new object, which lets a reader match the two
  // sessions.
  EXPECT_NE(text.find("recorded 0xabc0"), std::string::npos);
  // The recorded output 4 differs from the 9 the command gives, yet the call counts as replayed
  // with code 0.
  EXPECT_NE(text.find("replayed test_code: code 0, recorded 0"), std::string::npos);
}

TEST(JournalObjectMap, MapsReplacesAndIgnoresIdZero) {
  JournalObjectMapNode *map = nullptr;
  // These addresses are invented and point at no object, so the map may store and return them but
  // must not follow them, not even when it is cleared.
  auto *a = reinterpret_cast<ModelObject *>(0x1000);
  auto *b = reinterpret_cast<ModelObject *>(0x2000);
  // Ids that agree in their low 32 bits stay apart.
  const JournalObjectId high = 0x7f0000001000ULL;
  const JournalObjectId low = 0x1000ULL;
  EXPECT_EQ(journal_map_object(&map, 0, a), nullptr);
  EXPECT_EQ(map, nullptr);
  // A null object makes the call a pure lookup, which is why it adds nothing here and gives a on
  // the later call.
  EXPECT_EQ(journal_map_object(&map, high, nullptr), nullptr) << "unmapped and nothing given";
  EXPECT_EQ(journal_map_object(&map, high, a), a);
  EXPECT_EQ(journal_map_object(&map, low, b), b);
  EXPECT_EQ(journal_map_object(&map, high, nullptr), a);
  EXPECT_EQ(journal_map_object(&map, high, b), b) << "a new object replaces the mapped one";
  EXPECT_EQ(journal_map_object(&map, low, nullptr), b);
  journal_map_clear(&map);
  EXPECT_EQ(map, nullptr);
}

TEST(JournalArgumentBlock, CommandsMustFitTheBlock) {
  JournalArgType *transform = journal_arg_type(JOURNAL_ARG_TRANSFORM);
  JournalArgType *character = journal_arg_type(JOURNAL_ARG_CHAR);
  EXPECT_EQ(journal_block_size(nullptr, 0), 0);
  JournalArgType *mixed[] = {character, transform};
  // The character takes offset 0 and the next free offset is 1, which is rounded up to 8 before
  // the transform's own size is added.
  EXPECT_EQ(journal_block_size(mixed, 2), 8 + transform->size()) << "the transform is aligned to 8";

  // A command that cannot be used is reported on stderr by its constructor, so the capture has to
  // start before the three records are made.
  testing::internal::CaptureStderr();
  JournalCommand two("two_transforms", nullptr, 2, 0, {transform, transform});
  JournalCommand three("three_transforms", nullptr, 3, 0, {transform, transform, transform});
  JournalCommand null_kind("null_kind", nullptr, 1, 0, {nullptr});
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(two.is_registered());
  EXPECT_FALSE(three.is_registered()) << "three transforms exceed the argument block";
  EXPECT_FALSE(null_kind.is_registered());
  EXPECT_NE(message.find("three_transforms"), std::string::npos);
  // A refused command cannot be found by name either, so a journal that names it gets the
  // unknown-command error.
  EXPECT_EQ(journal_find_command("three_transforms"), nullptr);
}

TEST(JournalArgumentBlock, AlignRoundsUpAndLeavesNegativesAlone) {
  struct Case {
    long position;
    int n;
    long aligned;
  };
  // Position 9 with 4 goes up to 12, while 8 with 8 is already aligned and stays. An alignment of
  // 1 or 0 leaves the position as it is, and so does a negative position such as -3.
  const Case cases[] = {{0, 8, 0}, {1, 8, 8}, {8, 8, 8}, {9, 4, 12}, {5, 1, 5}, {-3, 8, -3}, {7, 0, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(journal_align(c.position, c.n), c.aligned);
  }
}

TEST(JournalArgumentBlock, TheOperationsRecordsAreRegistered) {
  const char *names[] = {"restore_objects", "save_objects",  "delete_object", "face_closest_point",
                         "face_iso_curves_u", "face_iso_curves_v", "vertex_edges", "reverse_wires",
                         "face_to_body",     "journal_start"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const JournalCommand *command = journal_find_command(name);
    // The test stops at the first name not found, since the next line reads through the pointer.
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->is_registered());
  }
  EXPECT_EQ(g_journal_start_ready, 1);
}

}  // namespace
