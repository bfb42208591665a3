#include <cstring>

#include "model/argument_checks.h"
#include "model/class_info.h"
#include "model/journal.h"
#include "model/journal_arg_type.h"
#include "model/journal_command.h"
#include "model/model_object.h"
#include "model/object_list.h"
#include "model/operation_frame.h"
#include "model/outside_operations.h"
#include "model/text_writer.h"

// The classes whose objects delete_object_tree loses, by their registered names: the level-1
// classes of the boundary representation. Attributes go with their owners.
static const char *const DELETE_TOPOLOGY_CLASSES[] = {"Body", "Region", "Shell", "Face", "Loop",
                                                     "HalfEdge", "Edge", "Vertex", "Wire"};
static const char *const ATTRIBUTE_CLASS = "Attribute";

// The type code of the class of that name registered directly below ModelObject, or -1.
static int delete_root_class_code(const char *name) {
  for (const ClassInfo *info = g_class_roots; info != nullptr; info = info->next) {
    if (info->name != nullptr && std::strcmp(info->name, name) == 0) return info->type_code;
  }
  return -1;
}

static bool delete_is_topology(const ModelObject *object) {
  const int code = object->type_code(1);
  if (code < 0) return false;
  for (const char *name : DELETE_TOPOLOGY_CLASSES) {
    if (code == delete_root_class_code(name)) return true;
  }
  return false;
}

int is_not_topology_or_attribute(ModelObject *object) {
  if (object == nullptr) return 1;
  if (delete_is_topology(object)) return 0;
  const int code = object->type_code(1);
  return code >= 0 && code == delete_root_class_code(ATTRIBUTE_CLASS) ? 0 : 1;
}

void delete_object_tree(ModelObject *object) {
  if (object == nullptr) return;
  ObjectList reached;
  reached.add(object);
  // The list only grows by objects not yet in it, so the walk ends with the reachable graph.
  for (int i = 0; i < reached.count(); ++i) {
    ModelObject *entry = reached.get(i);
    if (entry != nullptr && entry != OBJECT_LIST_REMOVED) entry->collect_references(&reached);
  }
  ObjectList doomed;
  const int n = reached.count();
  for (int i = 0; i < n; ++i) {
    ModelObject *entry = reached.get(i);
    if (entry != nullptr && entry != OBJECT_LIST_REMOVED && delete_is_topology(entry)) doomed.add(entry);
  }
  doomed.add(object);
  // Geometry goes with its last user and attributes with their owners, as each lose decides.
  const int m = doomed.count();
  for (int i = 0; i < m; ++i) {
    ModelObject *entry = doomed.get(i);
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
  DeleteObjectCall call(cursor.take<ModelObject *>());
  return opframe_replay(result, &register_delete_object_command(), call);
}

}  // namespace

JournalCommand &register_delete_object_command() {
  static JournalCommand command("delete_object", delete_object_command, 1, 0, {journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

static JournalCommand &g_delete_object_command = register_delete_object_command();

extern "C" OpResult *op_delete_object(OpResult *result, ModelObject *object) {
  DeleteObjectCall call(object);
  return opframe_run(result, &g_delete_object_command, call);
}
