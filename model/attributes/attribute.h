#pragma once
// Attribute: the base of every attribute class. An attribute hangs on one owner object, in a doubly
// linked list whose head is the owner's first attribute; the newest attribute stands first. It is
// told when its owner is split, merged or transformed, so that a subclass can follow its owner.
// Losing the owner loses its attributes.

#include "model/objects/model_class.h"

struct Transform;
class TraceOption;

extern int g_type_attribute;
extern TraceOption trace_attribute;

class Attribute;

struct AttributeFields {
  Attribute *next;      // the following attribute of the owner; null at the end
  Attribute *previous;  // the preceding one; null for the first
  ModelObject *owner;   // null for an attribute that hangs on nothing
};

class Attribute : public ModelClass<Attribute, ModelObject, AttributeFields> {
  MODEL_CLASS_STATICS(Attribute, "Attribute", g_type_attribute);

 public:
  // Hangs on nothing (the form backups, restore and copy use).
  Attribute();
  // Linked in at the head of owner's list; null hangs on nothing. Every object touched is backed up.
  explicit Attribute(ModelObject *owner);
  ~Attribute() override;

  // The notifications; the base versions do nothing.
  virtual void owner_split(ModelObject *new_part);
  // side: 0 for the attributes of the first object of the merge, 1 for those of the second.
  virtual void owner_merged(ModelObject *other, int side);
  virtual void owner_transformed(const Transform *t);

  // Takes the attribute out of its owner's list (logged); it then hangs on nothing.
  void unhook();
  // unhook, then linked in at the head of new_owner's list (null: hangs on nothing).
  void move_to(ModelObject *new_owner);

  // Every attribute class numbers its objects in the one list of attributes; each class answers
  // debug_index through this.
  int attribute_debug_index(int add) {
    return debug_list_index(&Attribute::s_debug_list, Attribute::s_class_name, this, add);
  }
  int debug_index(int add) override { return attribute_debug_index(add); }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // unhook, then the base lose.
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Attribute &source);
  void fix_pointers_data(ModelObject **table);

 protected:
  // The constructor's linking, for subclasses that are made without an owner by the base and
  // then attached: previous null, owner set, and at the head of the owner's list.
  void link_at_head(ModelObject *new_owner);
};

// The first attribute of owner (not null) whose type codes at levels 2, 3, 4 and 5 match: the
// codes are compared in that order up to the first negative one; 0 matches any class at its level.
Attribute *find_attribute(const ModelObject *owner, int code2, int code3, int code4, int code5);
// The same over the attributes after after; null for null.
Attribute *find_next_attribute(const Attribute *after, int code2, int code3, int code4, int code5);
// The first attribute of owner whose own class code is code.
Attribute *find_attribute_of_class(const ModelObject *owner, int code);
// The next attribute after a of a's own class; null for null.
Attribute *find_next_of_same_class(const Attribute *a);

// owner_split (new_part) on every attribute of object; nothing for a null new part.
void notify_split(ModelObject *object, ModelObject *new_part);
// owner_merged (b, 0) on every attribute of a, then owner_merged (a, 1) on every attribute of b.
void notify_merge(ModelObject *a, ModelObject *b);
// owner_transformed (t) on every attribute of object; nothing for a null transform.
void notify_transform(ModelObject *object, const Transform *t);
