#pragma once
// FaceFateAttribute: the working mark of the boolean result assembly on a face, holding the fate
// the face is given while fates are assigned and spread. Every mark is lost before the face is
// acted on, so none outlives the assembly; a restored or copied one keeps its face.

#include "model/attributes/system_attribute.h"

class Face;

extern int g_type_face_fate_attribute;

// What the assembly does to a face; any other code does nothing.
enum FaceFate : int {
  FATE_NONE = 0,            // nothing; a later nonzero fate replaces it
  FATE_DELETE = 1,          // the face is deleted
  FATE_KEEP = 2,            // nothing
  FATE_KEEP_SINGLE = 3,     // made single-sided
  FATE_REVERSE_SINGLE = 4,  // reversed, then made single-sided
  FATE_DOUBLE_SIDE0 = 5,    // made double-sided with side state 0
  FATE_DOUBLE_SIDE1 = 6,    // made double-sided with side state 1
  FATE_TOGGLE = 7,          // a double-sided face flips its side state; a single-sided one is reversed
};
constexpr int FACE_FATE_COUNT = 8;

// The printed name of a fate; a fixed text for a code out of range.
const char *face_fate_name(int fate);

struct FaceFateAttributeFields {
  int code;  // a FaceFate
  int flag;  // where the fate came from; printed, never acted on
};

class FaceFateAttribute final : public ModelClass<FaceFateAttribute, SystemAttribute, FaceFateAttributeFields> {
  MODEL_CLASS_STATICS(FaceFateAttribute, "FaceFateAttribute", g_type_face_fate_attribute);

 public:
  // Restore and copy: no owner, FATE_KEEP, flag 1.
  FaceFateAttribute();
  // At the head of the face's attributes (logged).
  FaceFateAttribute(Face *owner, int fate, int fate_flag);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // The mark is a working state: only the attribute's own record is written, never code or flag.
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FaceFateAttribute &source);
  void fix_pointers_data(ModelObject **table);
};

// The face's mark, or null.
FaceFateAttribute *face_fate_attribute_of(const Face *face);
