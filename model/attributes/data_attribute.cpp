/*
 * Keeps an owned list of shell relations on an attribute and looks after it through backup,
 * change, printing and destruction. The records are heap objects, so prepare_backup gives a backup
 * its own copies and the destructor frees the list the object holds at that time. swap_relations
 * takes a backup before it edits the records in place. Saving, restoring and copying pass straight
 * to SystemAttribute, so the list takes no part in them.
 */
#include "model/attributes/data_attribute.h"

#include <memory>

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"

int g_type_data_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(DataAttribute);

// Records are counted only to bound walks over a corrupt list; a list longer than this is cyclic.
constexpr long DATA_ATTRIBUTE_MAX_RELATIONS = 1L << 24;

// Stops at the bound without raising an error, because it runs inside destructors. The next
// pointer is read before the record is deleted.
static void data_relations_free(ShellRelation *list) {
  long walked = 0;
  while (list != nullptr && walked++ < DATA_ATTRIBUTE_MAX_RELATIONS) {
    ShellRelation *following = list->next;
    delete list;
    list = following;
  }
}

// Replaces relations with a copy of the list it points to. The old list is not freed here, since
// it still belongs to the object being backed up.
void DataAttributeFields::prepare_backup() {
  // Copied into a holder first, so that a copy that cannot be made leaves no half list behind.
  ShellRelation *head = nullptr;
  ShellRelation **tail = &head;
  // The holder keeps the address of head, not its value, so it also sees records added later. If
  // an allocation or the length check fails, its destructor frees the partial copy.
  struct Holder {
    ShellRelation **head;
    ~Holder() { data_relations_free(*head); }
  } holder{&head};
  long walked = 0;
  for (const ShellRelation *record = relations; record != nullptr; record = record->next) {
    if (++walked > DATA_ATTRIBUTE_MAX_RELATIONS) raise_error(MSG_TOPOLOGY_LIST_TOO_LONG);
    *tail = new ShellRelation(*record);
    (*tail)->next = nullptr;
    tail = &(*tail)->next;
  }
  // Once relations has the copy, head is cleared so that the holder frees nothing on the normal
  // way out.
  relations = head;
  head = nullptr;
}

DataAttribute::DataAttribute() = default;

DataAttribute::DataAttribute(ModelObject *owner_object, ShellRelation *list) {
  relations = list;
  link_at_head(owner_object);
}

DataAttribute::~DataAttribute() {
  on_destroy();
  data_relations_free(relations);
}

void DataAttribute::swap_relations() {
  // Must come before the first edit: the backup copies the records as they are now, and later
  // edits in place do not reach that copy.
  backup();
  long walked = 0;
  for (ShellRelation *record = relations; record != nullptr; record = record->next) {
    if (++walked > DATA_ATTRIBUTE_MAX_RELATIONS) raise_error(MSG_TOPOLOGY_LIST_TOO_LONG);
    int &relation = record->relation;
    // The branches form one chain, so a record is changed at most once and a fresh SECOND_SIDE is
    // not turned back. With flag set, FIRST_SIDE becomes SECOND_SIDE; with flag 0 it stays
    // FIRST_SIDE. The coincident pair is exchanged whatever the flag.
    if (record->flag != 0 && relation == SHELL_RELATION_FIRST_SIDE) {
      relation = SHELL_RELATION_SECOND_SIDE;
    } else if (record->flag != 0 && relation == SHELL_RELATION_SECOND_SIDE) {
      relation = SHELL_RELATION_FIRST_SIDE;
    } else if (relation == SHELL_RELATION_COINCIDENT_OPPOSITE) {
      relation = SHELL_RELATION_COINCIDENT_SAME;
    } else if (relation == SHELL_RELATION_COINCIDENT_SAME) {
      relation = SHELL_RELATION_COINCIDENT_OPPOSITE;
    }
  }
}

void DataAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  bool first = true;
  long walked = 0;
  // Unlike swap_relations, printing simply ends at the bound, so a cyclic list can still be dumped
  // for diagnosis.
  for (const ShellRelation *record = relations; record != nullptr && walked++ < DATA_ATTRIBUTE_MAX_RELATIONS;
       record = record->next) {
    topology_print_ref(stream, first ? "relation of shell" : "and of shell", record->shell, 0);
    first = false;
    // fprintf needs a real stream, so with a null one only the reference calls are made.
    if (stream == nullptr) continue;
    std::fprintf(stream, "    %s body, %s", record->flag != 0 ? "second" : "first",
                 record->relation == SHELL_RELATION_UNSET ? "no relation" : shell_relation_name(record->relation));
    if (record->other_shell != nullptr) {
      std::fprintf(stream, " to\n");
      topology_print_ref(stream, "  other shell", record->other_shell, 0);
    } else {
      std::fprintf(stream, " to no other shell\n");
    }
  }
}

void DataAttribute::collect_references(ObjectList *list) const { SystemAttribute::collect_references(list); }

void DataAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void DataAttribute::restore_data() { SystemAttribute::restore_data(); }

void DataAttribute::copy_data(ObjectList *index, const DataAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void DataAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
