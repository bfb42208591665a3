/*
 * Keeps one object's entry in the current step's log as a pair of pointers, from which kind()
 * derives what happened. The constructor links the record to its objects and to the log; swap()
 * undoes or redoes the entry by moving or exchanging the pair, so the same record serves both
 * directions. Whatever backup holds at destruction is destroyed with the record, so code that
 * wants to keep that object must null the field first. Linking, unlinking and deletion run between
 * change_guard_enter and change_guard_leave, and an early exit between them would leave the guard
 * depth raised.
 */
#include "model/objects/change_record.h"

#include "model/objects/change_log.h"
#include "model/objects/change_step.h"
#include "model/objects/model_object.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"

static constinit BlockPool g_change_record_pool(POOL_NAME_CHANGE_RECORD, sizeof(ChangeRecord));

// The requested size is ignored because each block is sizeof(ChangeRecord); a larger derived class
// would need its own operators.
void *ChangeRecord::operator new(std::size_t) { return g_change_record_pool.alloc(); }
void ChangeRecord::operator delete(void *memory) { g_change_record_pool.free(memory); }

ChangeRecord::ChangeRecord(ModelObject *backup_object, ModelObject *current_object) {
  // Checked before the objects are pointed at the record, so that a refused record leaves them
  // untouched.
  change_require_open_step();
  change_guard_enter();
  backup = backup_object;
  current = current_object;
  if (backup != nullptr) backup->change_record = this;
  if (current != nullptr) current->change_record = this;
  change_log_current()->append_record(this);
  change_guard_leave();
  // Needs no stream check here, since debug_print returns at once on a null stream.
  if (trace_change_log.at(30)) debug_print(g_debug_file);
}

ChangeRecord::~ChangeRecord() {
  change_guard_enter();
  if (previous != nullptr) previous->next = next;
  if (next != nullptr) next->previous = previous;
  previous = nullptr;
  next = nullptr;
  if (backup != nullptr) backup->destroy(DESTROY_FREE_MEMORY);
  // The object may meanwhile be linked to a newer record, and that link must survive this one's
  // destruction.
  if (current != nullptr && current->change_record == this) current->change_record = nullptr;
  change_guard_leave();
}

// Undoing a creation moves the object from current to backup, so the same record then reads as
// CHANGE_DELETED, and a second swap makes it CHANGE_CREATED again.
ChangeKind ChangeRecord::kind() const {
  if (backup == nullptr) return current == nullptr ? CHANGE_NONE : CHANGE_CREATED;
  return current == nullptr ? CHANGE_DELETED : CHANGE_CHANGED;
}

void ChangeRecord::make_deletion() {
  change_guard_enter();
  if (backup == nullptr) {
    // Unlinking goes through the log because the destructor mends only the neighbours, not the
    // log's first_record and last_record.
    change_log_current()->unlink_record(this);
    ModelObject *made_in_step = current;
    // Both links are cut before the object is destroyed, so neither side can reach the other; with
    // both fields null, the delete below frees no object. No member may be touched after it.
    current = nullptr;
    made_in_step->change_record = nullptr;
    made_in_step->destroy(DESTROY_FREE_MEMORY);
    delete this;
  } else {
    // The object keeps its address and gets back its contents from before the step; the backup
    // block, now holding the newer contents, goes.
    model_object_swap_contents(backup, current);
    backup->destroy(DESTROY_FREE_MEMORY);
    backup = current;
    current = nullptr;
  }
  change_guard_leave();
}

// Each notice goes out before any field changes, so one that raises leaves the record as it was
// and the undo can be resumed at it.
void ChangeRecord::swap() {
  switch (kind()) {
    case CHANGE_CREATED:
      current->notify_rollback(ROLLBACK_CREATED, nullptr);
      backup = current;
      current = nullptr;
      // Lost now: held by this record, as a lost object always is.
      backup->change_record = this;
      break;
    case CHANGE_CHANGED:
      current->notify_rollback(ROLLBACK_CHANGED, backup);
      if (trace_change_log.at(30) && g_debug_file != nullptr) {
        std::fprintf(g_debug_file, "change log: exchanging %s ", current->type_name());
        debug_print_pointer(current, g_debug_file);
        std::fprintf(g_debug_file, " with its backup\n");
      }
      // Contents trade places while both pointers stay, so the kind remains CHANGE_CHANGED and a
      // second swap restores the newer contents.
      model_object_swap_contents(backup, current);
      break;
    case CHANGE_DELETED:
      backup->notify_rollback(ROLLBACK_DELETED, nullptr);
      current = backup;
      backup = nullptr;
      // Live again: in a committed log its next change must make a fresh record. An open log's
      // records are relinked or destroyed after the undo.
      if (current->change_record == this) current->change_record = nullptr;
      break;
    case CHANGE_NONE:
      break;
  }
}

static const char *change_kind_name(ChangeKind kind) {
  switch (kind) {
    case CHANGE_CREATED:
      return "created";
    case CHANGE_CHANGED:
      return "changed";
    case CHANGE_DELETED:
      return "deleted";
    case CHANGE_NONE:
      break;
  }
  return "empty";
}

static void change_print_object(const char *label, const ModelObject *object, FILE *stream) {
  std::fprintf(stream, " %s ", label);
  if (object == nullptr) {
    std::fprintf(stream, "none");
    return;
  }
  std::fprintf(stream, "%s ", object->type_name());
  debug_print_pointer(object, stream);
}

void ChangeRecord::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "change record ");
  debug_print_pointer(this, stream);
  std::fprintf(stream, " %s", change_kind_name(kind()));
  change_print_object("current", current, stream);
  change_print_object("backup", backup, stream);
  std::fprintf(stream, " next ");
  debug_print_pointer(next, stream);
  std::fprintf(stream, " previous ");
  debug_print_pointer(previous, stream);
  std::fprintf(stream, "\n");
}
