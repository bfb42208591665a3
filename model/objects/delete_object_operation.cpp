/*
 * Deletes an object together with the topology reached from it, and offers this as the journaled
 * operation "delete_object". A direct call enters through op_delete_object and a replayed one
 * through delete_object_command, which takes the object from an argument block. Both build the
 * same DeleteObjectCall and hand it to the operation frame, so both end in delete_object_tree.
 */
#include "model/attributes/attribute.h"
#include "model/files/text_writer.h"
#include "model/objects/argument_checks.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/model_object.h"
#include "model/objects/object_closure.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"

// The level-1 classes of the boundary representation: the objects delete_object_tree loses.
// Attributes, geometry and every other class go as their owners' and users' lose decides.
static const int *const DELETE_TOPOLOGY_CODES[] = {&g_type_code_body,      &g_type_code_region, &g_type_code_shell,
                                                   &g_type_code_face,      &g_type_code_loop,   &g_type_code_half_edge,
                                                   &g_type_code_edge,      &g_type_code_vertex, &g_type_code_wire};

// The table holds addresses, so the type codes are read at each call and not when the table is
// initialised. A negative code means the object has no class at level 1 and cannot match.
static bool delete_is_topology(const ModelObject *object) {
  const int code = object->type_code(1);
  if (code < 0) return false;
  for (const int *topology_code : DELETE_TOPOLOGY_CODES) {
    if (code == *topology_code) return true;
  }
  return false;
}

// Gives 0 for topology and for attributes, and 1 for everything else, null included.
int is_not_topology_or_attribute(ModelObject *object) {
  if (object == nullptr) return 1;
  if (delete_is_topology(object)) return 0;
  return object->type_code(1) == *Attribute::s_type_code ? 0 : 1;
}

void delete_object_tree(ModelObject *object) {
  if (object == nullptr) return;
  ObjectList reached;
  // The closure is collected and filtered in full before the first lose, so the walk over the
  // links is finished when objects start to go.
  collect_object_closure(object, &reached);
  ObjectList doomed;
  const int n = reached.count();
  for (int i = 0; i < n; ++i) {
    ModelObject *entry = reached.get(i);
    if (entry != nullptr && entry != OBJECT_LIST_REMOVED && delete_is_topology(entry)) doomed.add(entry);
  }
  // The object asked for goes whatever its class is, so a call on geometry or an attribute also
  // works on that object.
  doomed.add(object);
  // Geometry goes with its last user and attributes with their owners, as each lose decides.
  const int m = doomed.count();
  for (int i = 0; i < m; ++i) {
    ModelObject *entry = doomed.get(i);
    // The backup must come first, while the object still has the state to be kept.
    entry->backup();
    entry->lose();
  }
}

namespace {

class DeleteObjectCall final : public OperationCall {
 public:
  explicit DeleteObjectCall(ModelObject *object) : object_(object) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, object_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_object_arg(object_); }
  int run() override {
    delete_object_tree(object_);
    return OP_SUCCESS;
  }

 private:
  ModelObject *object_;
};

OpResult *delete_object_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  // The take has to match the argument kinds registered below, here a single object.
  DeleteObjectCall call(cursor.take<ModelObject *>());
  return opframe_replay(result, &register_delete_object_command(), call);
}

}  // namespace

JournalCommand &register_delete_object_command() {
  // Built on first use, so the load-time reference and the replay function get the same command
  // whatever the order of initialisation.
  static JournalCommand command("delete_object", delete_object_command, 1, 0, {journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

// Initialised at load, so the command exists without waiting for the first delete.
static JournalCommand &g_delete_object_command = register_delete_object_command();

extern "C" OpResult *op_delete_object(OpResult *result, ModelObject *object) {
  DeleteObjectCall call(object);
  return opframe_run(result, &g_delete_object_command, call);
}
