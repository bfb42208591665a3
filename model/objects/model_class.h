#pragma once
// ModelClass: everything a model-object class gets from its identity and layout, so that each class
// writes only what is its own.
//
// The pattern of one class (here Widget, directly below ModelObject):
//
//   widget.h
//     extern int g_type_code_widget;           // the class's type-code cell
//     class Widget;
//     struct WidgetFields {                     // every field of the class: plain data and raw
//       Widget *partner;                        // pointers only, so that the change log can
//       int value;                              // exchange an object with its backup byte by byte
//       Box3 *box;                              // a heap cache
//       // Optional: drop what a backup must not share, or duplicate what it must own.
//       void prepare_backup() { box = nullptr; }
//     };
//     class Widget final : public ModelClass<Widget, ModelObject, WidgetFields> {
//       MODEL_CLASS_STATICS(Widget, "Widget", g_type_code_widget);
//      public:
//       Widget();                               // the empty constructor; fields start zeroed
//       ~Widget() override;                     // on_destroy(), then free the heap caches
//       void set_value(int v);                  // every setter calls backup() before it writes
//       void debug_print(FILE *stream) const override;          // the parent's, then the fields
//       void collect_references(ObjectList *list) const override;  // the parent's, then add each
//       void lose() override;                   // only to free caches and release uses first
//       void save_data(ObjectList *saved) const;   // each data routine calls the parent's first
//       void restore_data();
//       void copy_data(ObjectList *index, const Widget &source);  // references as list indices
//       void fix_pointers_data(ModelObject **table);              // indices back to objects
//     };
//
//   widget.cpp
//     int g_type_code_widget = TYPE_CODE_UNREGISTERED;
//     MODEL_CLASS_DEFINE(Widget);               // the class's pool, then its registration
//
// A class below another registered class names that class as Parent; it registers in the parent's
// subclass list and its fields struct follows the parent's (field names must differ from the
// parent's). The registration order of the classes decides their type codes. The template supplies make_backup,
// destroy, type_code, type_name, object_size, save, copy, fix_pointers, debug_index, the pool's
// new and delete and the restore callback, and checks at compile time that the class keeps all its
// data in its fields struct and declares its own data routines.

#include <cstddef>
#include <type_traits>

#include "model/objects/class_info.h"
#include "model/objects/model_object.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Inside the class body: the name, the type-code cell, the pool and the registration record.
#define MODEL_CLASS_STATICS(Class, registered_name, type_code_cell) \
 public:                                                            \
  static constexpr const char *s_class_name = registered_name;      \
  static constexpr int *s_type_code = &(type_code_cell);            \
  static BlockPool s_pool;                                          \
  static ClassInfo s_class_info

// In the class's source file: the pool (constant-initialised, so it exists before any object of
// the class) and the registration record, which hands out the type code at load.
#define MODEL_CLASS_DEFINE(Class)                                                      \
  constinit BlockPool Class::s_pool(Class::s_class_name, sizeof(Class));              \
  ClassInfo Class::s_class_info(Class::parent_class_list(), Class::s_class_name,       \
                                Class::s_type_code, &Class::make_new, &Class::s_subclasses)

template <class T, class Parent, class Fields>
class ModelClass : public Parent, public Fields {
 public:
  static constexpr int k_depth = Parent::k_depth + 1;
  // Head of the list of the classes registered directly below this one.
  static inline ClassInfo *s_subclasses = nullptr;
  static inline DebugList *s_debug_list = nullptr;

  // A class derived from T without its own ModelClass would get T's element size and miss the
  // layout checks; its first object is refused.
  static void *operator new(std::size_t size) {
    if (size != sizeof(T)) raise_error(MSG_POOL_BAD_ELEMENT_SIZE);
    return T::s_pool.alloc();
  }
  static void operator delete(void *memory) { T::s_pool.free(memory); }

  static ClassInfo **parent_class_list() {
    if constexpr (std::is_same_v<Parent, ModelObject>) {
      return &g_class_roots;
    } else {
      return &Parent::s_subclasses;
    }
  }

  // The class's own code for level 0 and its own depth, its ancestor's for a level above 0 and
  // below its depth, -1 deeper; a negative level asks the parent for level + 1.
  static int class_type_code_at(int level) {
    if (level == 0 || level == k_depth) return *T::s_type_code;
    if (level > k_depth) return -1;
    if (level > 0) return Parent::class_type_code_at(level);
    return Parent::class_type_code_at(level + 1);
  }

  // The restore callback: a new object read from the current model stream.
  static ModelObject *make_new() {
    ModelObjectHolder<T> object(new T());
    object->restore_data();
    return object.release();
  }

  ModelObject *make_backup() const override {
    ModelObjectHolder<T> copy(new T());
    copy->copy_fields_for_backup(static_cast<const T &>(*this));
    return copy.release();
  }

  void destroy(unsigned flags) override {
    T *self = static_cast<T *>(this);
    self->T::~T();
    if ((flags & DESTROY_FREE_MEMORY) != 0) T::s_pool.free(self);
  }

  int type_code(int level) const override { return class_type_code_at(level); }
  const char *type_name() const override { return T::s_class_name; }
  int object_size() const override { return static_cast<int>(sizeof(T)); }

  void save(ObjectList *saved) const override {
    this->save_unknown_class_names(0);
    static_cast<const T *>(this)->save_data(saved);
    this->save_unknown_class_data(saved);
  }

  ModelObject *copy(ObjectList *index) const override {
    ModelObjectHolder<T> copy(new T());
    copy->copy_data(index, static_cast<const T &>(*this));
    return copy.release();
  }

  void fix_pointers(ModelObject **table) override { static_cast<T *>(this)->fix_pointers_data(table); }

  int debug_index(int add) override { return debug_list_index(&s_debug_list, T::s_class_name, this, add); }

 protected:
  ModelClass()
    requires std::is_same_v<Parent, ModelObject>
      : Parent(ModelObjectKey()), Fields{} {
    check_class_layout();
  }
  ModelClass()
    requires(!std::is_same_v<Parent, ModelObject>)
      : Parent(), Fields{} {
    check_class_layout();
  }

  // The plain copy of make_backup, from the base down; each level's fields struct may drop what a
  // backup must not share, or duplicate what it must own. The level's fields reach the backup only
  // once prepared, so a prepare_backup that raises leaves a backup that destroys cleanly.
  void copy_fields_for_backup(const T &source) {
    Parent::copy_fields_for_backup(source);
    Fields staged = static_cast<const Fields &>(source);
    if constexpr (requires(Fields &f) { f.prepare_backup(); }) staged.prepare_backup();
    static_cast<Fields &>(*this) = staged;
  }

 private:
  static constexpr void check_class_layout() {
    static_assert(std::is_base_of_v<ModelObject, Parent>, "a model class derives from a model class");
    static_assert(std::is_trivially_copyable_v<Fields>,
                  "model-class fields must be plain data and raw pointers: the change log exchanges "
                  "an object with its backup byte by byte");
    static_assert(sizeof(T) == sizeof(ModelClass),
                  "a model class keeps all its data in its fields struct, or roll-back would miss it");
    if constexpr (!std::is_empty_v<Fields>) {
      static_assert(std::is_same_v<decltype(&T::save_data), void (T::*)(ObjectList *) const>,
                    "a model class with fields declares its own save_data");
      static_assert(std::is_same_v<decltype(&T::restore_data), void (T::*)()>,
                    "a model class with fields declares its own restore_data");
      static_assert(std::is_same_v<decltype(&T::copy_data), void (T::*)(ObjectList *, const T &)>,
                    "a model class with fields declares its own copy_data");
      static_assert(std::is_same_v<decltype(&T::fix_pointers_data), void (T::*)(ModelObject **)>,
                    "a model class with fields declares its own fix_pointers_data");
      static_assert(std::is_same_v<decltype(&T::collect_references), void (T::*)(ObjectList *) const>,
                    "a model class with fields declares its own collect_references");
      static_assert(std::is_same_v<decltype(&T::debug_print), void (T::*)(FILE *) const>,
                    "a model class with fields declares its own debug_print");
    }
  }
};
