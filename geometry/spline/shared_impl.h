#pragma once
// SharedImpl: the base of the heavy implementations that spline and parameter-space curve and
// spline surface handles share by use count. It adds to SharedDef a cache of copies of itself
// transformed by other transforms, so that transforming a shared implementation again by a
// transform it has seen returns the copy made the first time, and a private one changes in place.
//
// A cache node holds no use of its copy: a copy lives as long as its handles. A copy leaves its
// owner's cache when it is destroyed or about to change in place; an owner that goes first cuts
// the links of its copies, which live on as ordinary implementations.

#include <cstddef>
#include <cstdio>

#include "geometry/curves/curve_def.h"
#include "model/files/shared_def.h"
#include "model/files/text_writer.h"
#include "runtime/values/transform.h"

class SharedImpl;

struct SharedImplCacheNode {
  SharedImplCacheNode *next;
  SharedImpl *copy;
  Transform transform;  // the key, compared by transform_equal
};

class SharedImpl : public SharedDef {
 public:
  SharedImpl() = default;
  ~SharedImpl() override;

  // A new implementation of the same kind equal to this one, with use count 0 and no cache.
  virtual SharedImpl *clone() const = 0;
  // Transforms this implementation in place; null is the identity.
  virtual void transform(const Transform *t) = 0;

  // The implementation a handle holding this one holds after being transformed by t: a cached
  // copy for an equal transform, a new cached copy while others share this one, else this one
  // transformed in place. The handle takes a use of an answer that differs from this one and
  // releases its use of this one.
  SharedImpl *transformed(const Transform *t);
  // Forgets every cached copy and leaves the owner's cache: called before a change in place.
  void clear_cache();

  SharedImplCacheNode *cache = nullptr;
  SharedImpl *owner = nullptr;
};

// Replaces *handle_impl by its transformed implementation and moves the handle's use with it.
// Nothing for a null transform or implementation.
void shared_impl_transform_handle(SharedImpl **handle_impl, const Transform *t);

// The same for a handle's slot of a kind derived from SharedImpl.
template <class Impl>
void shared_impl_transform_handle(Impl **handle_impl, const Transform *t) {
  SharedImpl *shared = *handle_impl;
  shared_impl_transform_handle(&shared, t);
  *handle_impl = static_cast<Impl *>(shared);
}

// Two handles agree: the same sense, and the same implementation, none, or equal ones.
int shared_impl_handles_equal(int reversed, const SharedDef *impl, int other_reversed,
                              const SharedDef *other_impl);

// The handle operations every kind of handle over an implementation shares. Impl derives from
// SharedImpl, with clone answering an Impl and map_range (a, b) re-parameterising linearly.

// Points *slot at impl, taking the new use before giving up the old, so a handle assigned its own
// implementation keeps it.
template <class Impl>
void shared_impl_assign(Impl **slot, Impl *impl) {
  shared_def_retain(impl);
  Impl *old = *slot;
  *slot = impl;
  shared_def_release(old);
}

// Copy on write: a shared implementation is replaced by its clone; a private one drops its cached
// copies, which a change in place would make stale.
template <class Impl>
void shared_impl_make_unique(Impl **slot) {
  if (*slot == nullptr) return;
  if ((*slot)->reference_count > 1) {
    shared_impl_assign(slot, (*slot)->clone());
  } else {
    (*slot)->clear_cache();
  }
}

// Maps the handle's parameter onto [a, b]; a reversed handle runs against its implementation.
template <class Impl>
void shared_impl_map_range(Impl **slot, int reversed, double a, double b) {
  shared_impl_make_unique(slot);
  if (*slot == nullptr) return;
  if (reversed != 0)
    (*slot)->map_range(-b, -a);
  else
    (*slot)->map_range(a, b);
}

// The journal fields of a handle after its kind name: the sense, a separator and the
// implementation's journal record, or the null name without one.
template <class Impl>
TextWriter *shared_impl_journal_write(TextWriter *writer, int reversed, const Impl *impl) {
  text_write_int(writer, reversed);
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  if (impl == nullptr) return text_write_string(writer, DEF_NULL_NAME);
  return impl->journal_write(writer);
}

// Reads what shared_impl_journal_write wrote: the sense into *reversed, then the implementation
// made by its class name; null for the null name. MSG_REPLAY_BAD_INPUT for unreadable text,
// MSG_DEF_CLASS_NAME_UNKNOWN when the definition made is not of the family is_kind accepts (it is
// destroyed).
SharedDef *shared_impl_journal_read(TextReader *reader, int *reversed,
                                    bool (*is_kind)(const SharedDef *));

template <class Impl>
Impl *shared_impl_journal_read(TextReader *reader, int *reversed) {
  return static_cast<Impl *>(
      shared_impl_journal_read(reader, reversed, [](const SharedDef *def) {
        return dynamic_cast<const Impl *>(def) != nullptr;
      }));
}

// A handle's debug print: the heading, a line for a reversed handle, then the implementation's
// print with brief, or a line saying there is none. Nothing without a stream.
void shared_impl_debug_print_handle(const char *label, FILE *stream, const char *heading,
                                    int reversed, const SharedDef *impl, int brief);

// A handle's kind name into buffer: the implementation's class name, then the separator and the
// handle's own name when the two names, the separator and the terminator take at most room bytes
// (room <= size); else the class name alone, cut to size - 1 characters.
const char *shared_impl_kind_name(char *buffer, std::size_t size, std::size_t room,
                                  const SharedDef *impl, char separator, const char *handle_name);
