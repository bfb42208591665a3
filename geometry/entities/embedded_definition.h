#pragma once
// Storage for a definition value embedded in a geometry entity's fields. Model-object fields must
// be plain bytes, because the change log exchanges an object with its backup byte by byte; a
// definition is a value class with virtual operations, so the entity keeps it in raw storage of
// its size. This is sound for the same reason the exchange of whole objects is: the object and its
// backup are of one class, so the table pointer inside the bytes is the same in both, and the
// analytic definitions own nothing outside their bytes. A handle over a shared implementation
// owns one use of it: its entity's fields take a use for the backup (prepare_backup), so that
// object and backup each give back their own.
//
// The entity constructs the definition in its constructors (construct) and destroys it in its
// destructor (destruct).

#include <memory>
#include <new>
#include <utility>

#include "runtime/values/transform.h"

template <class Definition>
struct EmbeddedDefinition {
  alignas(Definition) unsigned char bytes[sizeof(Definition)];

  template <class... Args>
  Definition *construct(Args &&...args) {
    return ::new (static_cast<void *>(bytes)) Definition(std::forward<Args>(args)...);
  }
  void destruct() { get()->~Definition(); }
  Definition *get() { return std::launder(reinterpret_cast<Definition *>(bytes)); }
  const Definition *get() const { return std::launder(reinterpret_cast<const Definition *>(bytes)); }

  // A new heap copy moved by t, then reversed when reversed is non-zero: the entity's
  // transformed_definition. The caller deletes it; this is not changed.
  Definition *transformed_copy(const Transform *t, int reversed) const {
    std::unique_ptr<Definition> copy(new Definition(*get()));
    copy->transform(t);
    if (reversed != 0) copy->reverse();
    return copy.release();
  }
};
