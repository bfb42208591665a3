/*
 * Checks how an object list numbers, finds, removes and walks its entries, using made-up
 * addresses. An add appends at the current count unless the pointer is already held, and lookup
 * works both from pointer to index and from index to pointer. A removal leaves a marked gap, so
 * indices handed out earlier stay valid until the list is cleared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/objects/model_object.h"
#include "model/objects/object_list.h"

namespace {

// Distinct fake addresses: lists only hash and compare them, never touch the objects.
ModelObject *fake(std::uintptr_t address) { return reinterpret_cast<ModelObject *>(address); }

TEST(ObjectList, AddingTwiceGivesTheSameIndex) {
  ObjectList list;
  EXPECT_EQ(list.add(fake(0x1000)), 0);
  EXPECT_EQ(list.add(fake(0x2000)), 1);
  EXPECT_EQ(list.add(fake(0x1000)), 0);
  EXPECT_EQ(list.count(), 2);
  // With 0 the call only searches and leaves the list alone; with 1 it appends a missing pointer,
  // here at index 2.
  EXPECT_EQ(list.add_or_find(fake(0x3000), 0), -1);
  EXPECT_EQ(list.add_or_find(fake(0x3000), 1), 2);
}

TEST(ObjectList, RemovedEntryKeepsItsIndex) {
  ObjectList list;
  for (std::uintptr_t i = 1; i <= 5; ++i) list.add(fake(i * 0x100));
  EXPECT_EQ(list.remove(fake(0x300)), 2);
  EXPECT_EQ(list.remove(fake(0x300)), -1);
  // The count includes the removed slot, so a loop by index meets OBJECT_LIST_REMOVED and must
  // check for it. The next() walk skips it.
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(list.get(2), OBJECT_LIST_REMOVED);
  EXPECT_EQ(list.index_of(fake(0x300)), -1);
  std::vector<ModelObject *> walked;
  list.rewind();
  for (ModelObject *object = list.next(); object != nullptr; object = list.next()) walked.push_back(object);
  EXPECT_EQ(walked, (std::vector<ModelObject *>{fake(0x100), fake(0x200), fake(0x400), fake(0x500)}));
  // An object added again gets a new index at the end, not its old 2.
  EXPECT_EQ(list.add(fake(0x300)), 5);
}

TEST(ObjectList, NineCollidingAddressesSplitTheRootBucket) {
  ObjectList list;
  // Equal in bits 6 to 9, different above.
  std::vector<ModelObject *> objects;
  // The addresses run 0x40, 0x440, 0x840 up to 0x2040, so the same four bits choose the same slot
  // for all nine.
  for (std::uintptr_t i = 0; i < 9; ++i) objects.push_back(fake((i << 10) | 0x40));
  for (ModelObject *object : objects) list.add(object);
  ASSERT_NE(list.rep, nullptr);
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.index_of(objects[i]), static_cast<int>(i));
  }
}

TEST(ObjectList, ManyObjectsAreFoundByPointerAndByIndex) {
  ObjectList list;
  const int count = 5000;
  for (int i = 0; i < count; ++i) list.add(fake(0x10000 + static_cast<std::uintptr_t>(i) * 48));
  for (int i = count - 1; i >= 0; --i) {
    ASSERT_EQ(list.index_of(fake(0x10000 + static_cast<std::uintptr_t>(i) * 48)), i);
  }
  for (int i = 0; i < count; i += 7) ASSERT_EQ(list.get(i), fake(0x10000 + static_cast<std::uintptr_t>(i) * 48));
}

TEST(ObjectList, CursorWalksAndEdges) {
  ObjectList list;
  for (std::uintptr_t i = 1; i <= 4; ++i) list.add(fake(i * 0x100));
  EXPECT_EQ(list.get(3), fake(0x400));
  EXPECT_EQ(list.get(4), nullptr) << "get (count) gives null";
  // Going from 3 back to 1 and then on to 2 checks that the order of the calls does not affect the
  // answer.
  EXPECT_EQ(list.get(1), fake(0x200)) << "a smaller index walks from the start";
  EXPECT_EQ(list.get(2), fake(0x300));
  EXPECT_EQ(list.get(-1), nullptr);
}

TEST(ObjectList, EmptyAndNullLists) {
  ObjectList list;
  // Null is never stored: the add gives -1 and the count stays 0.
  EXPECT_EQ(list.add(nullptr), -1);
  EXPECT_EQ(list.index_of(fake(0x100)), -1);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.next(), nullptr);
  EXPECT_EQ(object_list_count(nullptr), 0);
  EXPECT_EQ(object_list_add(nullptr, fake(0x100)), -1);
  EXPECT_EQ(object_list_index_of(nullptr, fake(0x100)), -1);
  object_list_clear(nullptr);
  list.add(fake(0x100));
  list.clear();
  EXPECT_EQ(list.rep, nullptr);
  EXPECT_EQ(list.add(fake(0x200)), 0) << "a cleared list starts again at 0";
}

}  // namespace
