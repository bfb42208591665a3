#pragma once
// A mark inside the open step's log, so that an operation nested in another can undo its own
// changes when it fails and leave the enclosing step's earlier work in place. While the mark is
// set, the objects the enclosing step changed are unlinked from their records, so that a change
// after the mark makes a record of its own (with a backup from the mark's time); ending the mark
// either undoes those records or folds them into the enclosing ones.

class ChangeLog;
class ChangeRecord;

struct ChangeSavepoint {
  ChangeLog *log = nullptr;     // null: nothing marked (no log, or logging off)
  ChangeRecord *mark = nullptr;  // the newest record before the mark; null for an empty log
};

// Marks the current log's end.
ChangeSavepoint change_savepoint_begin();
// Undoes and drops every record after the mark, then links the enclosing records again.
void change_savepoint_roll_back(ChangeSavepoint *savepoint);
// Keeps the changes after the mark as the enclosing step's: an object that already had a record
// before the mark keeps that one (its backup is the older), and one lost after the mark is lost
// through it.
void change_savepoint_keep(ChangeSavepoint *savepoint);
