#include "geometry/spline/shared_impl.h"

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
  shared_def_retain(answer);
  *handle_impl = answer;
  shared_def_release(old);
}
