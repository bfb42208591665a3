#pragma once
// Body: one solid, sheet or wire object: a list of regions (connected pieces), a list of wires and
// the transform entity that places it (owned; null is the identity).

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class Region;
class Wire;
class TransformEntity;

class Body;

struct BodyFields {
  Region *first_region;        // linked by Region::next
  Wire *first_wire;            // linked by Wire::next
  TransformEntity *transform;  // owned; null is the identity
  Box3 *box;                   // heap cache; never saved, copied or backed up
  void prepare_backup() { box = nullptr; }
};

class Body final : public ModelClass<Body, ModelObject, BodyFields> {
  MODEL_CLASS_STATICS(Body, "Body", g_type_code_body);

 public:
  Body();
  // The region list becomes the body's (Region::set_body on each).
  explicit Body(Region *regions);
  // The wire list becomes the body's (Wire::set_body on each).
  explicit Body(Wire *wires);
  ~Body() override;

  void set_first_region(Region *region);
  void set_first_wire(Wire *wire);
  // A plain reference: the body owns the entity, no use is counted.
  void set_transform(TransformEntity *new_transform);
  // Frees the old box and keeps the given heap box (null drops it).
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Frees the box, loses the transform, then the base lose (its regions and wires stay).
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Body &source);
  void fix_pointers_data(ModelObject **table);
};

// 1 when the first shell of the body's first region has exactly one face, else 0.
int body_is_single_face(const Body *body);

KERNEL_EXPORT_END
