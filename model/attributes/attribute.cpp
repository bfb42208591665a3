/*
 * Keeps an object's attributes in a doubly linked list headed by the owner's first_attribute, and
 * searches and notifies along it. New attributes enter at the head, and unhook repairs the
 * neighbours on the way out. A neighbour gets backup() before its links are written. Restoring
 * puts indexes in the link fields, which become pointers in fix_pointers_data. Walks run under a
 * TopologyCycleGuard, so a damaged list is reported instead of looping.
 */
#include "model/attributes/attribute.h"

#include <cstdio>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/object_list.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"

int g_type_attribute = TYPE_CODE_UNREGISTERED;
TraceOption trace_attribute("attribute");

MODEL_CLASS_DEFINE(Attribute);

// Trace level at which every notification is written to the debug file.
constexpr unsigned ATTRIBUTE_TRACE_NOTIFY = 30;

Attribute::Attribute() = default;

Attribute::Attribute(ModelObject *new_owner) { link_at_head(new_owner); }

Attribute::~Attribute() { on_destroy(); }

// Overwrites this attribute's links without repairing old neighbours, so it must not be in a list
// already. Adding A to the list B, C gives A, B, C, with A.previous null and B.previous set to A.
// A null owner leaves the attribute detached.
void Attribute::link_at_head(ModelObject *new_owner) {
  previous = nullptr;
  owner = new_owner;
  if (new_owner == nullptr) {
    next = nullptr;
    return;
  }
  next = static_cast<Attribute *>(new_owner->first_attribute);
  if (next != nullptr) {
    next->backup();
    next->previous = this;
  }
  new_owner->set_first_attribute(this);
}

// The three notices do nothing here, so a plain Attribute stays as it is when its owner is split,
// merged or transformed.
void Attribute::owner_split(ModelObject *) {}
void Attribute::owner_merged(ModelObject *, int) {}
void Attribute::owner_transformed(const Transform *) {}

// Taking B out of A, B, C sets A.next to C and C.previous to A. A null previous means either the
// head of a list or a detached attribute, and owner tells the two apart. A second call therefore
// changes no other object.
void Attribute::unhook() {
  if (previous != nullptr) {
    previous->backup();
    previous->next = next;
  } else if (owner != nullptr) {
    owner->set_first_attribute(next);
  }
  if (next != nullptr) {
    next->backup();
    next->previous = previous;
  }
  // The own links are cleared last, because the steps above still read them.
  backup();
  owner = nullptr;
  previous = nullptr;
  next = nullptr;
}

// The attribute lands at the head of the new list, even when new_owner is the present owner.
void Attribute::move_to(ModelObject *new_owner) {
  unhook();
  link_at_head(new_owner);
}

void Attribute::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "owner", owner, 0);
  topology_print_ref(stream, "previous", previous, 0);
  topology_print_ref(stream, "next", next, 1);
}

void Attribute::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, previous);
  object_list_add(list, owner);
}

// Unhooking comes first so that the owner's list no longer reaches the attribute when the base
// class loses it.
void Attribute::lose() {
  unhook();
  ModelObject::lose();
}

void Attribute::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  // restore_data reads the references in this same order: next, previous, owner. A change here
  // must be made there too.
  obj_write_ref(next, saved);
  obj_write_ref(previous, saved);
  obj_write_ref(owner, saved);
}

void Attribute::restore_data() {
  ModelObject::restore_data();
  // These fields hold indexes dressed as pointers and must not be followed until fix_pointers_data
  // has run.
  next = model_index_as_ref<Attribute>(obj_read_ref());
  previous = model_index_as_ref<Attribute>(obj_read_ref());
  owner = model_index_as_ref<ModelObject>(obj_read_ref());
}

void Attribute::copy_data(ObjectList *index, const Attribute &source) {
  ModelObject::copy_data(index, source);
  // The links are looked up through index, so the copy does not take over the source's own
  // pointers.
  next = topology_index_ref<Attribute>(index, source.next);
  previous = topology_index_ref<Attribute>(index, source.previous);
  owner = topology_index_ref<ModelObject>(index, source.owner);
}

void Attribute::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  // Stored straight: the list is rebuilt as it was, not changed.
  next = topology_fix_ref<Attribute>(table, next);
  previous = topology_fix_ref<Attribute>(table, previous);
  owner = restore_ref_to_object(table, model_ref_as_index(owner));
}

// --- lookup -------------------------------------------------------------------------------------

// Levels compared by find_attribute: 2 to 5.
constexpr int ATTRIBUTE_FIRST_TESTED_LEVEL = 2;
constexpr int ATTRIBUTE_TESTED_LEVELS = 4;

// A code of 0 accepts whatever class stands at its level, and a negative code ends the test with a
// match. Codes 7, 0, -1, -1 thus ask for 7 at level 2 and leave levels 3 to 5 open.
static bool attribute_matches(const Attribute *attribute, const int (&codes)[ATTRIBUTE_TESTED_LEVELS]) {
  for (int k = 0; k < ATTRIBUTE_TESTED_LEVELS; ++k) {
    if (codes[k] < 0) return true;
    if (codes[k] != 0 && codes[k] != attribute->type_code(k + ATTRIBUTE_FIRST_TESTED_LEVEL)) return false;
  }
  return true;
}

static Attribute *attribute_search(Attribute *start, int code2, int code3, int code4, int code5) {
  const int codes[ATTRIBUTE_TESTED_LEVELS] = {code2, code3, code4, code5};
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *attribute = start; attribute != nullptr; attribute = attribute->next) {
    guard.step(attribute);
    if (attribute_matches(attribute, codes)) return attribute;
  }
  return nullptr;
}

// Returns the first match in list order, or null. The owner must not be null.
Attribute *find_attribute(const ModelObject *owner, int code2, int code3, int code4, int code5) {
  return attribute_search(static_cast<Attribute *>(owner->first_attribute), code2, code3, code4, code5);
}

// Starts behind after, so passing each result back with the same codes visits the matches one by
// one. Null gives null, which lets such a loop end simply.
Attribute *find_next_attribute(const Attribute *after, int code2, int code3, int code4, int code5) {
  if (after == nullptr) return nullptr;
  return attribute_search(after->next, code2, code3, code4, code5);
}

static Attribute *attribute_search_class(Attribute *start, int code) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *attribute = start; attribute != nullptr; attribute = attribute->next) {
    guard.step(attribute);
    // Compares level 0 alone, the same level find_next_of_same_class reads from its argument.
    if (attribute->type_code(0) == code) return attribute;
  }
  return nullptr;
}

Attribute *find_attribute_of_class(const ModelObject *owner, int code) {
  return attribute_search_class(static_cast<Attribute *>(owner->first_attribute), code);
}

Attribute *find_next_of_same_class(const Attribute *a) {
  if (a == nullptr) return nullptr;
  return attribute_search_class(a->next, a->type_code(0));
}

// --- notifications ------------------------------------------------------------------------------

static void attribute_trace(const char *header, const ModelObject *first, const ModelObject *second, bool has_second) {
  if (!trace_attribute.at(ATTRIBUTE_TRACE_NOTIFY) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "%s %s ", header, first->type_name());
  debug_print_pointer(first, g_debug_file);
  // has_second keeps a notice without a second object apart from one whose second object is null,
  // which prints as "(null)".
  if (has_second) {
    std::fprintf(g_debug_file, " %s ", second == nullptr ? "(null)" : second->type_name());
    debug_print_pointer(second, g_debug_file);
  }
  std::fprintf(g_debug_file, "\n");
}

// Calls notify on every attribute of object. The next attribute is read before the call, so an
// attribute may unhook, move or lose itself in its own notification.
template <class Notify>
static void attribute_notify_all(ModelObject *object, Notify notify) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  Attribute *attribute = static_cast<Attribute *>(object->first_attribute);
  while (attribute != nullptr) {
    guard.step(attribute);
    // The saved pointer is used after the call, so a notification must not destroy the attribute
    // that follows. One linked at the head of this list meanwhile is not visited.
    Attribute *following = attribute->next;
    notify(attribute);
    attribute = following;
  }
}

void notify_split(ModelObject *object, ModelObject *new_part) {
  // Traced before the null test, so a split without a new part is logged though no attribute is
  // told.
  attribute_trace("attribute notify split", object, new_part, true);
  if (new_part == nullptr) return;
  attribute_notify_all(object, [new_part](Attribute *a) { a->owner_split(new_part); });
}

void notify_merge(ModelObject *a, ModelObject *b) {
  attribute_trace("attribute notify merge", a, b, true);
  // The flag tells an attribute which side its owner was on: 0 for a, 1 for b. An attribute that
  // moves itself from a to b in this pass is met again in the second, with flag 1.
  attribute_notify_all(a, [b](Attribute *attribute) { attribute->owner_merged(b, 0); });
  attribute_notify_all(b, [a](Attribute *attribute) { attribute->owner_merged(a, 1); });
}

void notify_transform(ModelObject *object, const Transform *t) {
  attribute_trace("attribute notify transform", object, nullptr, false);
  if (t == nullptr) return;
  attribute_notify_all(object, [t](Attribute *a) { a->owner_transformed(t); });
}
