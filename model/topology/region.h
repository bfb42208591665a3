#pragma once
// Region: one connected piece of a body, a list of shells.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class Body;
class Shell;

class Region;

struct RegionFields {
  Region *next;
  Shell *first_shell;  // linked by Shell::next
  Body *body;
  Box3 *box;
  void prepare_backup() { box = nullptr; }
};

class Region final : public ModelClass<Region, ModelObject, RegionFields> {
  MODEL_CLASS_STATICS(Region, "Region", g_type_code_region);

 public:
  Region();
  // Shell::set_region on every shell of the list.
  Region(Shell *shells, Region *next_region);
  ~Region() override;

  void set_next(Region *region);
  void set_first_shell(Shell *shell);
  void set_body(Body *owner);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Region &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
