/*
 * Makes a straight edge between two points as a journalled operation. Both the direct entry point
 * and the replay command wrap their arguments in the same call object and hand it to the operation
 * frame; they differ in where the arguments come from and in whether the length is checked.
 */
#include "operations/edges/straight_edge_operation.h"

#include "model/files/text_writer.h"
#include "model/objects/argument_checks.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/operation_frame.h"
#include "model/objects/value_journal.h"
#include "model/topology/edge.h"
#include "operations/edges/edge_makers.h"
#include "runtime/values/vector_types.h"

namespace {

// The static origin lets a reference be returned for a null point, so the journal still receives
// two points when an argument is missing.
const Point3 &point_or_origin(const Point3 *point) {
  static const Point3 origin(0.0, 0.0, 0.0);
  return point != nullptr ? *point : origin;
}

class StraightEdgeCall final : public OperationCall {
 public:
  // A replay rebuilds what was recorded, so its length went through the check when it was made.
  StraightEdgeCall(const Point3 *start, const Point3 *end, Edge **edge, bool check_length)
      : start_(start), end_(end), edge_(edge), check_length_(check_length) {}
  // Start comes before end, the order in which straight_edge_command takes them back.
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_point3(journal, point_or_origin(start_)), JOURNAL_SEPARATOR);
    text_write_string(text_write_point3(journal, point_or_origin(end_)), JOURNAL_SEPARATOR);
  }
  // Null points pass through here and are turned down by run instead. Coincident points have
  // length 0, which is not positive.
  void check_arguments() const override {
    if (!check_length_ || start_ == nullptr || end_ == nullptr) return;
    Vector3 span;
    check_positive(vec3_length(point3_diff(span, *end_, *start_)), CHECK_NAME_VALUE);
  }
  int run() override {
    // Without both points or a place for the answer there is nothing to make.
    if (start_ == nullptr || end_ == nullptr || edge_ == nullptr) return OP_WORKER_FAILED;
    *edge_ = make_straight_edge(start_, end_);
    return OP_SUCCESS;
  }
  // Reads the edge that run stored, so edge_ must not be null by this time.
  void write_outputs(TextWriter *journal) const override {
    text_write_object(text_write_string(journal, JOURNAL_SEPARATOR), *edge_);
  }

 private:
  // Only the addresses are kept, so the points and the result slot must outlive the call object.
  const Point3 *start_;
  const Point3 *end_;
  Edge **edge_;
  bool check_length_;
};

}  // namespace

OpResult *straight_edge_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  const Point3 start = cursor.take<Point3>();
  const Point3 end = cursor.take<Point3>();
  ModelObject *&edge_out = cursor.take<ModelObject *>();
  // The argument slot holds a ModelObject pointer while the call writes an Edge pointer, so the
  // result goes through this local. The slot is overwritten only if an edge was made.
  Edge *made = nullptr;
  StraightEdgeCall call(&start, &end, &made, false);
  opframe_replay(result, &register_straight_edge_command(), call);
  if (made != nullptr) edge_out = made;
  return result;
}

// The local static is built on first use, so it is ready whichever static initialiser or replay
// asks first.
JournalCommand &register_straight_edge_command() {
  static JournalCommand command("straight_edge", straight_edge_command, 2, 1,
                                {journal_arg_type(JOURNAL_ARG_POINT), journal_arg_type(JOURNAL_ARG_POINT),
                                 journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

// Forces the registration at load, before a first call to op_straight_edge.
static JournalCommand &g_straight_edge_command = register_straight_edge_command();

extern "C" OpResult *op_straight_edge(OpResult *result, const Point3 *start, const Point3 *end, Edge **edge) {
  StraightEdgeCall call(start, end, edge, true);
  return opframe_run(result, &g_straight_edge_command, call);
}
