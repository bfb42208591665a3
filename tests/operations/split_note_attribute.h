#pragma once
// A test attribute that records, for its owner, the new part each split announces, so that tests
// can see which objects an operation told of their copies or pieces. Defined in
// face_extraction_test.cpp.
#include <cstdio>
#include <map>

#include "model/attributes/system_attribute.h"

extern int g_type_split_note_attribute;

// (owner, new part) for every split announced to a SplitNoteAttribute since the test cleared it.
inline std::multimap<ModelObject *, ModelObject *> g_split_notes;

struct SplitNoteAttributeFields {
  int unused;
};

class SplitNoteAttribute final : public ModelClass<SplitNoteAttribute, SystemAttribute, SplitNoteAttributeFields> {
  MODEL_CLASS_STATICS(SplitNoteAttribute, "SplitNoteAttribute", g_type_split_note_attribute);

 public:
  SplitNoteAttribute() = default;
  explicit SplitNoteAttribute(ModelObject *owner_object) { link_at_head(owner_object); }
  void owner_split(ModelObject *new_part) override { g_split_notes.emplace(owner, new_part); }
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override { SystemAttribute::debug_print(stream); }
  void collect_references(ObjectList *list) const override { SystemAttribute::collect_references(list); }
  void save_data(ObjectList *saved) const { SystemAttribute::save_data(saved); }
  void restore_data() { SystemAttribute::restore_data(); }
  void copy_data(ObjectList *index, const SplitNoteAttribute &source) { SystemAttribute::copy_data(index, source); }
  void fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
};

