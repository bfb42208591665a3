// The transformed-copy cache of shared implementations: one copy per transform shared by every
// handle transformed alike, private implementations changed in place, and copies that outlive
// their owner.

#include <gtest/gtest.h>

#include "geometry/spline/shared_impl.h"

namespace {

// A point that transforms, counting the live objects so that a leak or a double free shows.
int g_live_points = 0;

class PointImpl final : public SharedImpl {
 public:
  explicit PointImpl(Point3 p) : point(p) { ++g_live_points; }
  ~PointImpl() override { --g_live_points; }
  const char *class_name() const override { return "DefTestPoint"; }
  void save() const override {}
  void debug_print(const char *, int, FILE *) const override {}
  SharedImpl *clone() const override { return new PointImpl(point); }
  void transform(const Transform *t) override { point3_transform_in_place(point, t); }
  Point3 point;
};

// The handle side: one use per holder.
struct Handle {
  explicit Handle(SharedImpl *i) : impl(i) { shared_def_retain(impl); }
  Handle(const Handle &other) : impl(other.impl) { shared_def_retain(impl); }
  ~Handle() { shared_def_release(impl); }
  Handle &operator=(const Handle &) = delete;
  void transform(const Transform *t) { shared_impl_transform_handle(&impl, t); }
  const Point3 &point() const { return static_cast<PointImpl *>(impl)->point; }
  SharedImpl *impl;
};

int cache_length(const SharedImpl *impl) {
  int n = 0;
  for (const SharedImplCacheNode *node = impl->cache; node != nullptr; node = node->next) ++n;
  return n;
}

Transform shift(double x) {
  Transform t;
  return transform_make_translation(t, Vector3(x, 0.0, 0.0));
}

class SharedImplTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(g_live_points, 0); }
};

TEST_F(SharedImplTest, HandlesTransformedAlikeShareOneCachedCopy) {
  Handle keeper(new PointImpl(Point3(1.0, 2.0, 3.0)));
  Handle a(keeper);
  Handle b(keeper);
  SharedImpl *shared = keeper.impl;
  const Transform t = shift(5.0);
  a.transform(&t);
  b.transform(&t);
  EXPECT_EQ(a.impl, b.impl);
  EXPECT_NE(a.impl, shared);
  EXPECT_EQ(a.point().x, 6.0);
  EXPECT_EQ(keeper.point().x, 1.0);
  EXPECT_EQ(cache_length(shared), 1);
  EXPECT_EQ(a.impl->owner, shared);
  EXPECT_EQ(a.impl->reference_count, 2);
}

TEST_F(SharedImplTest, FlagsWordIsNotPartOfTheKey) {
  Handle owner(new PointImpl(Point3(0.0, 0.0, 0.0)));
  Handle a(owner);
  Handle b(owner);
  Transform t = shift(1.0);
  Transform flagged = t;
  flagged.rotation = 1;
  a.transform(&t);
  b.transform(&flagged);
  EXPECT_EQ(a.impl, b.impl);
  EXPECT_EQ(cache_length(owner.impl), 1);
}

TEST_F(SharedImplTest, LastHandleOfACopyLeavesTheCache) {
  Handle owner(new PointImpl(Point3(0.0, 0.0, 0.0)));
  const Transform t = shift(2.0);
  SharedImpl *first_copy = nullptr;
  {
    Handle a(owner);
    a.transform(&t);
    first_copy = a.impl;
    EXPECT_EQ(cache_length(owner.impl), 1);
  }
  EXPECT_EQ(cache_length(owner.impl), 0);
  Handle again(owner);
  again.transform(&t);
  EXPECT_EQ(cache_length(owner.impl), 1);
  EXPECT_EQ(again.point().x, 2.0);
  (void)first_copy;
}

TEST_F(SharedImplTest, CopiesOutliveTheirOwner) {
  const Transform t = shift(3.0);
  Handle *owner = new Handle(new PointImpl(Point3(1.0, 0.0, 0.0)));
  Handle copy_user(*owner);
  copy_user.transform(&t);
  Handle second_user(copy_user);
  delete owner;  // the owner and its cache go first
  EXPECT_EQ(copy_user.impl->owner, nullptr);
  EXPECT_EQ(copy_user.point().x, 4.0);
  // Transforming the orphan copy again caches a copy of the copy.
  const Transform u = shift(1.0);
  second_user.transform(&u);
  EXPECT_EQ(second_user.impl->owner, copy_user.impl);
  EXPECT_EQ(second_user.point().x, 5.0);
}

TEST_F(SharedImplTest, PrivateImplementationIsTransformedInPlaceAndDropsItsCopies) {
  Handle owner(new PointImpl(Point3(0.0, 0.0, 0.0)));
  const Transform t = shift(1.0);
  Handle user(owner);
  user.transform(&t);
  SharedImpl *copy = user.impl;
  ASSERT_EQ(copy->owner, owner.impl);
  // owner is now used once: it changes in place and its copy loses its link.
  SharedImpl *before = owner.impl;
  const Transform u = shift(10.0);
  owner.transform(&u);
  EXPECT_EQ(owner.impl, before);
  EXPECT_EQ(owner.point().x, 10.0);
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(cache_length(owner.impl), 0);
  EXPECT_EQ(user.point().x, 1.0);
}

TEST_F(SharedImplTest, ChangingACopyInPlaceLeavesItsOwnersCache) {
  Handle owner(new PointImpl(Point3(0.0, 0.0, 0.0)));
  const Transform t = shift(1.0);
  Handle user(owner);
  user.transform(&t);
  user.impl->clear_cache();
  EXPECT_EQ(user.impl->owner, nullptr);
  EXPECT_EQ(cache_length(owner.impl), 0);
}

}  // namespace
