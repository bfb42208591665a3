// The outside operations whose workers are the interrogation and modelling layers': the closest
// point on a face, iso-parameter lines, the edges at a vertex, reversing wires, and moving a face
// into a body of its own.
#include "model/files/text_writer.h"
#include "model/objects/argument_checks.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/model_object.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/operation_journal_values.h"
#include "model/objects/operation_workers.h"
#include "model/objects/outside_operations.h"
#include "model/objects/value_journal.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

// The calls hold their topology arguments as model objects, so that nothing is taken as a face,
// vertex or body before the argument checks have said it is one; the worker gets the class it
// takes.
template <class T>
static T *as_class(ModelObject *object) {
  // The cast tests nothing, so run() may rely on it only after check_arguments has accepted the
  // object.
  return static_cast<T *>(object);
}

namespace {

// Finds the point of a face closest to a given position. The object keeps only pointers to its
// caller's data, so these must outlive it; the direct operation and the journal replay both build
// it on the stack and run it at once.
class FaceClosestPointCall final : public OperationCall {
 public:
  FaceClosestPointCall(const Point3 *position, ModelObject *face, Point3 *closest)
      : position_(position), face_(face), closest_(closest) {}
  void write_inputs(TextWriter *journal) const override {
    // A null position is written as the origin, so the journal still gets a point in this place;
    // run() then refuses the null.
    text_write_string(text_write_point3(journal, position_ != nullptr ? *position_ : Point3(0.0, 0.0, 0.0)),
                      JOURNAL_SEPARATOR);
    text_write_string(text_write_object(journal, face_), JOURNAL_SEPARATOR);
  }
  // Only the face is checked here; a null position or closest is turned into a failure code by
  // run().
  void check_arguments() const override { check_face_arg(face_); }
  int run() override {
    // Without a point to start from or a place for the answer there is nothing the worker can do.
    if (position_ == nullptr || closest_ == nullptr) return OP_WORKER_FAILED;
    // Without the body's placement the answer would be in the wrong frame.
    const OperationWorkers &workers = g_operation_workers;
    if (workers.face_closest_point == nullptr || workers.object_body_transform == nullptr) return OP_WORKER_FAILED;
    // The transform is looked up from the face as a model object and handed to the worker in the
    // same call, which is why both pointers were tested above. A nonzero answer means a point was
    // found.
    const int found =
        workers.face_closest_point(position_, as_class<Face>(face_), closest_, workers.object_body_transform(face_));
    return opframe_worker_code(found != 0);
  }
  void write_outputs(TextWriter *journal) const override {
    // Needs a run() that succeeded: it has ruled out a null closest_, which is read here without a
    // test.
    text_write_point3(text_write_string(journal, JOURNAL_SEPARATOR), *closest_);
  }

 private:
  const Point3 *position_;
  ModelObject *face_;
  Point3 *closest_;
};

using IsoCurveWorker = void (*)(double, Face *, Transform *, ObjectList *);

// Serves both parameter directions: the worker passed in decides between u and v, and value is the
// parameter handed to it. The edges go straight into the list the caller supplied.
class FaceIsoCurvesCall final : public OperationCall {
 public:
  FaceIsoCurvesCall(IsoCurveWorker worker, double value, ModelObject *face, const Transform *transform,
                    ObjectList *edges)
      : worker_(worker), value_(value), face_(face), transform_(transform), edges_(edges) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_double(journal, value_), JOURNAL_SEPARATOR);
    text_write_string(text_write_object(journal, face_), JOURNAL_SEPARATOR);
    text_write_string(text_write_transform(journal, transform_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_face_arg(face_); }
  int run() override {
    // The pointer was copied from the worker table when the call was built, so null means that no
    // worker was installed at that moment.
    if (worker_ == nullptr) return OP_WORKER_FAILED;
    // The worker reads the transform only; its signature is the modelling layer's.
    worker_(value_, as_class<Face>(face_), const_cast<Transform *>(transform_), edges_);
    // The worker returns nothing, so its return counts as success even if edges_ is empty.
    return OP_SUCCESS;
  }
  void write_outputs(TextWriter *journal) const override {
    journal_write_object_array(text_write_string(journal, JOURNAL_SEPARATOR), edges_);
  }

 private:
  IsoCurveWorker worker_;
  double value_;
  ModelObject *face_;
  const Transform *transform_;
  ObjectList *edges_;
};

// Hands a vertex to the worker that collects its edges into the caller's list. There is no
// write_outputs here, in line with the command below, which is registered with no outputs; the
// edges reach only the caller.
class VertexEdgesCall final : public OperationCall {
 public:
  VertexEdgesCall(ModelObject *vertex, ObjectList *edges) : vertex_(vertex), edges_(edges) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, vertex_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_vertex_arg(vertex_); }
  int run() override {
    if (g_operation_workers.vertex_edges == nullptr) return OP_WORKER_FAILED;
    g_operation_workers.vertex_edges(as_class<Vertex>(vertex_), edges_);
    return OP_SUCCESS;
  }

 private:
  ModelObject *vertex_;
  ObjectList *edges_;
};

// Has the worker reverse the wires of the body it is given. Neither a result nor a new object
// comes back, so success says only that a worker was installed and returned.
class ReverseWiresCall final : public OperationCall {
 public:
  explicit ReverseWiresCall(ModelObject *body) : body_(body) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, body_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_body_arg(body_); }
  int run() override {
    if (g_operation_workers.body_reverse_wires == nullptr) return OP_WORKER_FAILED;
    g_operation_workers.body_reverse_wires(as_class<Body>(body_));
    return OP_SUCCESS;
  }

 private:
  ModelObject *body_;
};

// Has the worker make a body from a face. new_body may be null: the work is still done and judged,
// only the pointer is not handed back.
class FaceToBodyCall final : public OperationCall {
 public:
  FaceToBodyCall(ModelObject *face, Body **new_body) : face_(face), new_body_(new_body) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, face_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_face_arg(face_); }
  int run() override {
    // The output never keeps what the caller left in it, even when the work is not done.
    if (new_body_ != nullptr) *new_body_ = nullptr;
    if (g_operation_workers.face_extract_to_body == nullptr) return OP_WORKER_FAILED;
    Body *made = g_operation_workers.face_extract_to_body(as_class<Face>(face_));
    if (new_body_ != nullptr) *new_body_ = made;
    // Success hangs on the worker's own result, not on new_body_, so a caller that passed null
    // still learns whether a body was made.
    return opframe_worker_code(made != nullptr);
  }
  void write_outputs(TextWriter *journal) const override {
    // Without a place for the answer the journal gets a null object, even though a body was made.
    ModelObject *made = new_body_ != nullptr ? *new_body_ : nullptr;
    text_write_object(text_write_string(journal, JOURNAL_SEPARATOR), made);
  }

 private:
  ModelObject *face_;
  Body **new_body_;
};

// Replays the command from a recorded argument block. The cursor moves on with each take, so the
// takes must follow the order of the command's type list: point, object, then the output point.
// position is a copy, but closest is a reference, so the answer lands in the block itself.
OpResult *face_closest_point_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  const Point3 position = cursor.take<Point3>();
  ModelObject *face = cursor.take<ModelObject *>();
  Point3 &closest = cursor.take<Point3>();
  FaceClosestPointCall call(&position, face, &closest);
  return opframe_replay(result, &register_face_closest_point_command(), call);
}

// Common replay of the u and v commands, which differ only in worker and command. The transform is
// a local copy whose address is passed on, so the worker gets a non-null transform here, while the
// direct operations pass on whatever pointer they were given.
OpResult *face_iso_curves_replay(OpResult *result, void *arguments, IsoCurveWorker worker,
                                 const JournalCommand &command) {
  JournalArgCursor cursor(arguments);
  const double value = cursor.take<double>();
  ModelObject *face = cursor.take<ModelObject *>();
  const Transform transform = cursor.take<Transform>();
  JournalArray &edges_out = cursor.take<JournalArray>();
  ObjectList edges;
  FaceIsoCurvesCall call(worker, value, face, &transform, &edges);
  opframe_replay(result, &command, call);
  // The worker fills a local list, and the block's array is written only on success; after a
  // failure it keeps what it held.
  if (result->code == OP_SUCCESS) journal_store_object_array(&edges_out, &edges);
  return result;
}

OpResult *face_iso_curves_u_command(OpResult *result, void *arguments) {
  // The worker is read from the table at replay time, not at registration, so one installed after
  // the command was registered is still found.
  return face_iso_curves_replay(result, arguments, g_operation_workers.face_iso_curves_u, register_face_iso_curves_u_command());
}

OpResult *face_iso_curves_v_command(OpResult *result, void *arguments) {
  return face_iso_curves_replay(result, arguments, g_operation_workers.face_iso_curves_v, register_face_iso_curves_v_command());
}

OpResult *vertex_edges_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  // The command has no output argument to store into, so the edges found are dropped with this
  // local list when the replay ends.
  ObjectList edges;
  VertexEdgesCall call(cursor.take<ModelObject *>(), &edges);
  return opframe_replay(result, &register_vertex_edges_command(), call);
}

OpResult *reverse_wires_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  ReverseWiresCall call(cursor.take<ModelObject *>());
  return opframe_replay(result, &register_reverse_wires_command(), call);
}

OpResult *face_to_body_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  ModelObject *face = cursor.take<ModelObject *>();
  ModelObject *&body_out = cursor.take<ModelObject *>();
  // The call writes a Body pointer while the block's slot holds a ModelObject pointer, so the
  // result goes through this local and is converted when stored. If no body was made, the slot
  // keeps its old value.
  Body *made = nullptr;
  FaceToBodyCall call(face, &made);
  opframe_replay(result, &register_face_to_body_command(), call);
  if (made != nullptr) body_out = made;
  return result;
}

}  // namespace

// The command is a function-local static, built on the first call and the same object afterwards,
// so it can be asked for during static initialization in any order. The numbers split the type
// list: 2 inputs (point, object), then 1 output (point).
JournalCommand &register_face_closest_point_command() {
  static JournalCommand command("face_closest_point", face_closest_point_command, 2, 1,
                                {journal_arg_type(JOURNAL_ARG_POINT), journal_arg_type(JOURNAL_ARG_OBJECT),
                                 journal_arg_type(JOURNAL_ARG_POINT)});
  return command;
}

JournalCommand &register_face_iso_curves_u_command() {
  // Three inputs and one output make four types: parameter value, face, transform, then the array
  // that receives the edges. face_iso_curves_replay takes them in exactly this order, so a change
  // here has to be made there too.
  static JournalCommand command("face_iso_curves_u", face_iso_curves_u_command, 3, 1,
                                {journal_arg_type(JOURNAL_ARG_DOUBLE), journal_arg_type(JOURNAL_ARG_OBJECT),
                                 journal_arg_type(JOURNAL_ARG_TRANSFORM), journal_arg_type(JOURNAL_ARG_OBJECT_ARRAY)});
  return command;
}

JournalCommand &register_face_iso_curves_v_command() {
  static JournalCommand command("face_iso_curves_v", face_iso_curves_v_command, 3, 1,
                                {journal_arg_type(JOURNAL_ARG_DOUBLE), journal_arg_type(JOURNAL_ARG_OBJECT),
                                 journal_arg_type(JOURNAL_ARG_TRANSFORM), journal_arg_type(JOURNAL_ARG_OBJECT_ARRAY)});
  return command;
}

JournalCommand &register_vertex_edges_command() {
  static JournalCommand command("vertex_edges", vertex_edges_command, 1, 0, {journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

JournalCommand &register_reverse_wires_command() {
  static JournalCommand command("reverse_wires", reverse_wires_command, 1, 0, {journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

JournalCommand &register_face_to_body_command() {
  // Both types are objects: the first is the face taken in, the second the slot for the new body.
  static JournalCommand command("face_to_body", face_to_body_command, 1, 1,
                                {journal_arg_type(JOURNAL_ARG_OBJECT), journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

// Binding these references at load constructs all six commands, even if none of the operations is
// ever called.
static JournalCommand &g_face_closest_point_command = register_face_closest_point_command();
static JournalCommand &g_face_iso_curves_u_command = register_face_iso_curves_u_command();
static JournalCommand &g_face_iso_curves_v_command = register_face_iso_curves_v_command();
static JournalCommand &g_vertex_edges_command = register_vertex_edges_command();
static JournalCommand &g_reverse_wires_command = register_reverse_wires_command();
static JournalCommand &g_face_to_body_command = register_face_to_body_command();

// The direct entry builds the same call class and names the same command as the replay; only the
// frame function differs, so checks, work and journal text are shared. face becomes a model object
// pointer here before anything has checked it.
extern "C" OpResult *op_face_closest_point(OpResult *result, const Point3 *position, Face *face, Point3 *closest) {
  FaceClosestPointCall call(position, face, closest);
  return opframe_run(result, &g_face_closest_point_command, call);
}

extern "C" OpResult *op_face_iso_curves_u(OpResult *result, double u, Face *face, const Transform *transform,
                                          ObjectList *edges) {
  // The worker is picked on each call, so a replaced table entry takes effect with the next one.
  FaceIsoCurvesCall call(g_operation_workers.face_iso_curves_u, u, face, transform, edges);
  return opframe_run(result, &g_face_iso_curves_u_command, call);
}

extern "C" OpResult *op_face_iso_curves_v(OpResult *result, double v, Face *face, const Transform *transform,
                                          ObjectList *edges) {
  FaceIsoCurvesCall call(g_operation_workers.face_iso_curves_v, v, face, transform, edges);
  return opframe_run(result, &g_face_iso_curves_v_command, call);
}

extern "C" OpResult *op_vertex_edges(OpResult *result, Vertex *vertex, ObjectList *edges) {
  VertexEdgesCall call(vertex, edges);
  return opframe_run(result, &g_vertex_edges_command, call);
}

extern "C" OpResult *op_reverse_wires(OpResult *result, Body *body) {
  ReverseWiresCall call(body);
  return opframe_run(result, &g_reverse_wires_command, call);
}

extern "C" OpResult *op_face_to_body(OpResult *result, Face *face, Body **new_body) {
  // Here new_body is the caller's own pointer and may be null, whereas the replay always supplies
  // a local.
  FaceToBodyCall call(face, new_body);
  return opframe_run(result, &g_face_to_body_command, call);
}
