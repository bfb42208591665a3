/*
 * Lets handles share one implementation by use count and remembers the copies made by transforming
 * it. shared_impl_transform_handle asks transformed for an answer and moves the handle's use to
 * it; transformed looks in the cache first, clones while the implementation is shared, and
 * otherwise changes it in place. The cache and the owner pointer are two ends of one link, which
 * clear_cache cuts from either side so that neither end points at a destroyed object. The
 * remaining functions read, print, name and compare handles.
 */
#include "geometry/spline/shared_impl.h"

#include <cstring>

#include "model/files/text_reader.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

SharedImpl::~SharedImpl() { clear_cache(); }

SharedImpl *SharedImpl::transformed(const Transform *t) {
  const Transform key = Transform::copy_of(t);
  for (SharedImplCacheNode *node = cache; node != nullptr; node = node->next)
    if (transform_equal(node->transform, key)) return node->copy;
  if (reference_count > 1) {
    SharedImpl *copy = clone();
    copy->transform(&key);
    copy->owner = this;
    cache = new SharedImplCacheNode{cache, copy, key};
    return copy;
  }
  // Every cached copy was made from the state about to change.
  clear_cache();
  transform(&key);
  return this;
}

void SharedImpl::clear_cache() {
  while (cache != nullptr) {
    SharedImplCacheNode *node = cache;
    cache = node->next;
    node->copy->owner = nullptr;
    delete node;
  }
  if (owner == nullptr) return;
  // Walking by the address of each link lets the first node and a later one be unlinked by the
  // same assignment.
  for (SharedImplCacheNode **link = &owner->cache; *link != nullptr; link = &(*link)->next) {
    if ((*link)->copy != this) continue;
    SharedImplCacheNode *node = *link;
    *link = node->next;
    delete node;
    break;
  }
  owner = nullptr;
}

void shared_impl_transform_handle(SharedImpl **handle_impl, const Transform *t) {
  if (t == nullptr || *handle_impl == nullptr) return;
  SharedImpl *old = *handle_impl;
  SharedImpl *answer = old->transformed(t);
  if (answer == old) return;
  // The new use is taken before the old one is given up, because that release may destroy old. Say
  // two handles share an implementation: the first transform makes a copy, the second finds it in
  // the cache, old's count drops from 1 to 0, and its destructor clears the copy's owner.
  shared_def_retain(answer);
  *handle_impl = answer;
  shared_def_release(old);
}

SharedDef *shared_impl_journal_read(TextReader *reader, int *reversed,
                                    bool (*is_kind)(const SharedDef *)) {
  int flag = 0;
  text_read_int(reader, &flag);
  char name[DEF_NAME_MAX + 1];
  text_read_word(reader, name, sizeof name);
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  *reversed = flag != 0 ? 1 : 0;
  if (std::strcmp(name, DEF_NULL_NAME) == 0) return nullptr;
  SharedDef *def = def_make_by_name(name, reader);
  if (!is_kind(def)) {
    // Taking a use and giving it back lets the release destroy a definition that nobody holds yet.
    shared_def_retain(def);
    shared_def_release(def);
    raise_error(MSG_DEF_CLASS_NAME_UNKNOWN);
  }
  return def;
}

void shared_impl_debug_print_handle(const char *label, FILE *stream, const char *heading,
                                    int reversed, const SharedDef *impl, int brief) {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s%s\n", label, heading);
  if (reversed != 0) std::fprintf(stream, "%sreversed\n", label);
  if (impl == nullptr) {
    std::fprintf(stream, "%sno implementation\n", label);
    return;
  }
  std::fprintf(stream, "%s", label);
  impl->debug_print(label, brief, stream);
}

const char *shared_impl_kind_name(char *buffer, std::size_t size, std::size_t room,
                                  const SharedDef *impl, char separator, const char *handle_name) {
  const char *impl_name = impl != nullptr ? impl->class_name() : "";
  // snprintf cuts a longer name to the buffer.
  std::snprintf(buffer, size, "%s", impl_name);
  // The 2 counts the separator and the terminator: names of 5 and 12 characters need 19 bytes.
  const std::size_t total = std::strlen(impl_name) + std::strlen(handle_name) + 2;
  if (total <= room) {
    const std::size_t at = std::strlen(buffer);
    buffer[at] = separator;
    std::snprintf(buffer + at + 1, size - at - 1, "%s", handle_name);
  }
  return buffer;
}

int shared_impl_handles_equal(int reversed, const SharedDef *impl, int other_reversed,
                              const SharedDef *other_impl) {
  if (other_reversed != reversed) return 0;
  if (impl == other_impl) return 1;
  return impl != nullptr && other_impl != nullptr && impl->equals(other_impl) != 0 ? 1 : 0;
}
