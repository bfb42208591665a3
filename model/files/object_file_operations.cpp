/*
 * Gives the saving and restoring of objects their outside entry points, and the commands that
 * stand for them in a journal replay. An entry packs its arguments into a call object and hands it
 * to the operation frame; the object's overrides write the journal values, check the arguments and
 * run the file driver. The live call and its replay pass the frame the same JournalCommand, which
 * the register functions own.
 */
#include "model/files/model_file.h"
#include "model/files/text_writer.h"
#include "model/objects/argument_checks.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/operation_journal_values.h"
#include "model/objects/outside_operations.h"

namespace {

// A restore fills objects_, so the list is journalled with the outputs, and the inputs hold only
// the text flag.
class RestoreObjectsCall final : public OperationCall {
 public:
  RestoreObjectsCall(FILE *file, int text, ObjectList *objects) : file_(file), text_(text), objects_(objects) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_int(journal, text_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override { check_file_arg(file_, "file"); }
  int run() override { return opframe_worker_code(restore_object_list(file_, text_, objects_) != 0); }
  void write_outputs(TextWriter *journal) const override {
    journal_write_object_array(text_write_string(journal, JOURNAL_SEPARATOR), objects_);
  }

 private:
  FILE *file_;
  int text_;
  ObjectList *objects_;
};

// A save takes its objects from the caller, so the list is journalled with the inputs and
// write_outputs is not overridden.
class SaveObjectsCall final : public OperationCall {
 public:
  SaveObjectsCall(FILE *file, int text, ObjectList *objects) : file_(file), text_(text), objects_(objects) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_int(journal, text_), JOURNAL_SEPARATOR);
    text_write_string(journal_write_object_array(journal, objects_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override {
    check_file_arg(file_, "file");
    const int n = object_list_count(objects_);
    for (int i = 0; i < n; ++i) {
      ModelObject *object = objects_->get(i);
      // A removed entry still takes up an index and holds a marker instead of an object, so it
      // must be passed over before the object check. For the entries A, removed, B the loop runs
      // three times and checks A and B.
      if (object != OBJECT_LIST_REMOVED) check_object_arg(object);
    }
  }
  int run() override { return opframe_worker_code(save_object_list(file_, text_, objects_) != 0); }

 private:
  FILE *file_;
  int text_;
  ObjectList *objects_;
};

// A replayed call with nothing to run: the journal holds no file to read or write.
class FilelessCall final : public OperationCall {
 public:
  explicit FilelessCall(int code) : code_(code) {}
  int run() override { return code_; }

 private:
  int code_;
};

// A file cannot be replayed: the restore gives no objects.
OpResult *restore_objects_command(OpResult *result, void *) {
  FilelessCall call(OP_WORKER_FAILED);
  return opframe_replay(result, &register_restore_objects_command(), call);
}

// A save hands nothing back to the journal, so its replay can report success without touching a
// file.
OpResult *save_objects_command(OpResult *result, void *) {
  FilelessCall call(OP_SUCCESS);
  return opframe_replay(result, &register_save_objects_command(), call);
}

}  // namespace

// The local static is built on the first call, so the command is ready even when another file's
// initialisers ask for it first.
JournalCommand &register_restore_objects_command() {
  // The numbers 1, 1 match what RestoreObjectsCall journals: the int from write_inputs, then the
  // object array from write_outputs. A change to either method must be matched here.
  static JournalCommand command("restore_objects", restore_objects_command, 1, 1,
                                {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_OBJECT_ARRAY)});
  return command;
}

JournalCommand &register_save_objects_command() {
  // Here 2, 0 matches SaveObjectsCall, which writes both the int and the object array as inputs.
  static JournalCommand command("save_objects", save_objects_command, 2, 0,
                                {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_OBJECT_ARRAY)});
  return command;
}

// Binding these references while the program's statics are initialised constructs both commands,
// even if neither operation is ever called.
static JournalCommand &g_restore_objects_command = register_restore_objects_command();
static JournalCommand &g_save_objects_command = register_save_objects_command();

extern "C" OpResult *op_restore_objects(OpResult *result, FILE *file, int text, ObjectList *objects) {
  RestoreObjectsCall call(file, text, objects);
  return opframe_run(result, &g_restore_objects_command, call);
}

extern "C" OpResult *op_save_objects(OpResult *result, FILE *file, int text, ObjectList *objects) {
  SaveObjectsCall call(file, text, objects);
  return opframe_run(result, &g_save_objects_command, call);
}
