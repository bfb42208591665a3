/*
 * Describes how its owner relates to an entity of the other body and links to a counterpart
 * attribute. A requested mode is resolved once, in the constructor; afterwards each setter logs
 * the old state and changes one field, adjusting no other. Of the fields added here, only relation
 * passes through saving and copying.
 */
#include "model/attributes/pair_attribute.h"

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/shell_relation.h"
#include "model/topology/topology_refs.h"
#include "runtime/messages/debug_print.h"

int g_type_pair_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(PairAttribute);

constexpr int PAIR_MODE_COUNT = 4;

static const char *pair_mode_name(int mode) {
  static const char *const names[PAIR_MODE_COUNT] = {"along edge", "across face", "across face alone", "unresolved"};
  // An out-of-range mode gets a text of its own, so printing a damaged attribute does not read
  // past the table.
  if (mode < 0 || mode >= PAIR_MODE_COUNT) return "bad mode";
  return names[mode];
}

// Modes other than 3 pass unchanged even if they disagree with the entity: mode 1 with a null
// other_entity stays 1.
static int pair_resolve_mode(int mode, const ModelObject *other_entity) {
  if (mode != PAIR_MODE_BY_OTHER_ENTITY) return mode;
  return other_entity != nullptr ? PAIR_MODE_WITH_OTHER_ENTITY : PAIR_MODE_WITHOUT_OTHER_ENTITY;
}

// The mode is neither saved nor copied, so it starts with the value that fits an absent
// other_entity.
PairAttribute::PairAttribute() { mode = PAIR_MODE_WITHOUT_OTHER_ENTITY; }

PairAttribute::PairAttribute(ModelObject *owner_object, ModelObject *paired_entity, int pair_relation,
                             ModelObject *second_entity, int pair_mode) {
  entity = paired_entity;
  relation = pair_relation;
  other_entity = second_entity;
  mode = pair_resolve_mode(pair_mode, second_entity);
  link_at_head(owner_object);
}

PairAttribute::PairAttribute(ModelObject *owner_object, const PairAttribute *source) {
  entity = source->entity;
  relation = source->relation;
  other_entity = source->other_entity;
  // Taken without resolving, so a source whose mode is 3 yields a copy with mode 3.
  mode = source->mode;
  link_at_head(owner_object);
}

void PairAttribute::set_entity(ModelObject *new_entity) {
  backup();
  entity = new_entity;
}
void PairAttribute::set_relation(int new_relation) {
  backup();
  relation = new_relation;
}
// Stores the value as given: 3 is not resolved here, and debug_print then shows it as unresolved.
void PairAttribute::set_mode(int new_mode) {
  backup();
  mode = new_mode;
}
void PairAttribute::set_other_entity(ModelObject *new_other_entity) {
  backup();
  other_entity = new_other_entity;
}
// Sets one direction only; a mutual pair takes a call on each of the two attributes.
void PairAttribute::set_partner(PairAttribute *new_partner) {
  backup();
  partner = new_partner;
}

void PairAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  if (stream == nullptr) return;
  topology_print_ref(stream, "entity", entity, 0);
  std::fprintf(stream, "  relation %s\n  mode %s\n", shell_relation_name(relation), pair_mode_name(mode));
  topology_print_ref(stream, "other entity", other_entity, 0);
  if (partner != nullptr) topology_print_ref(stream, "partner", partner, 0);
}

void PairAttribute::collect_references(ObjectList *list) const { SystemAttribute::collect_references(list); }

void PairAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
  // Follows the base data, the order in which restore_data reads it back.
  ms_write_int(relation);
}

void PairAttribute::restore_data() {
  SystemAttribute::restore_data();
  relation = ms_read_int();
}

void PairAttribute::copy_data(ObjectList *index, const PairAttribute &source) {
  SystemAttribute::copy_data(index, source);
  relation = source.relation;
}

void PairAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
