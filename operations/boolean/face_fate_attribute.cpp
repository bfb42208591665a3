/*
 * Puts a fate on a face as an attribute and finds it again by attribute type. Saving, restoring
 * and copying pass only the base attribute's data along, so a mark that has gone through any of
 * them carries the default constructor's values.
 */
#include "operations/boolean/face_fate_attribute.h"

#include <cstdio>

#include "model/files/model_stream_facade.h"
#include "model/topology/face.h"
#include "runtime/messages/debug_print.h"

int g_type_face_fate_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(FaceFateAttribute);

const char *face_fate_name(int fate) {
  // The order must follow the FaceFate codes, as the code is the index: 4 gives "reverse
  // single-sided".
  static const char *const names[FACE_FATE_COUNT] = {
      "none", "delete", "keep", "keep single-sided", "reverse single-sided", "double-sided, side 0",
      "double-sided, side 1", "toggle"};
  return debug_code_name(names, fate, "bad fate");
}

// A restored or copied mark must never delete or change the face it is found on.
FaceFateAttribute::FaceFateAttribute() {
  code = FATE_KEEP;
  flag = 1;
}

// Does not look for an earlier mark on the face; a caller that wants one mark per face asks
// face_fate_attribute_of first.
FaceFateAttribute::FaceFateAttribute(Face *owner_face, int fate, int fate_flag) {
  code = fate;
  flag = fate_flag;
  link_at_head(owner_face);
}

void FaceFateAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  fate %s\n  flag %s\n", face_fate_name(code), flag != 0 ? "second body" : "first body");
}

void FaceFateAttribute::collect_references(ObjectList *list) const { SystemAttribute::collect_references(list); }

void FaceFateAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void FaceFateAttribute::restore_data() { SystemAttribute::restore_data(); }

// The source's code and flag are deliberately not taken over.
void FaceFateAttribute::copy_data(ObjectList *index, const FaceFateAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void FaceFateAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }

FaceFateAttribute *face_fate_attribute_of(const Face *face) {
  return static_cast<FaceFateAttribute *>(
      find_attribute(face, g_type_system_attribute, g_type_face_fate_attribute, -1, -1));
}
