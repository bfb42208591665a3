// Object lists when an allocation fails while they grow, and the truncation that undoes appends:
// the list stays as it was and no node or table is stranded.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/objects/model_object.h"
#include "model/objects/object_list.h"
#include "tests/model/files/allocation_failure.h"

namespace {

// Lists only hash and compare addresses; these are aligned like pooled objects.
constexpr std::uintptr_t FAKE_BASE = 0x100000;
// Addresses this far apart agree in the bits the first trie level looks at (6 to 9).
constexpr std::uintptr_t SAME_SLOT_STEP = 0x400;
constexpr int SPLIT_AFTER = OBJECT_LIST_SPLIT_AFTER;

ModelObject *fake(std::uintptr_t address) { return reinterpret_cast<ModelObject *>(address); }

TEST(ObjectListFailure, AFailedGrowthLeavesTheListAndThePoolsAsTheyWere) {
  if (!allocation_failure_available()) GTEST_SKIP() << "the sanitizers own the allocator";
  ObjectList list;
  std::vector<ModelObject *> held;
  for (int i = 0; i < SPLIT_AFTER; ++i) {
    held.push_back(fake(FAKE_BASE + SAME_SLOT_STEP * static_cast<std::uintptr_t>(i)));
    list.add(held.back());
  }
  ModelObject *splitting = fake(FAKE_BASE + SAME_SLOT_STEP * SPLIT_AFTER);
  // The ninth address splits the root bucket: a table and a node, each from a fresh block.
  for (long failing = 0; failing < 2; ++failing) {
    SCOPED_TRACE(failing);
    ObjectListPoolDrain drain;
    drain.use_up_tables();
    drain.use_up_nodes(0);
    const auto live = pool_live_elements();
    allocation_failure_arm(failing);
    const int code = raised_or_no_memory([&] { list.add(splitting); });
    allocation_failure_arm(-1);
    EXPECT_EQ(code, MSG_POOL_NO_MEMORY);
    EXPECT_EQ(pool_live_elements(), live) << "a node or table of the failed add is stranded";
    EXPECT_EQ(list.count(), SPLIT_AFTER);
    EXPECT_EQ(list.index_of(splitting), -1);
    for (int i = 0; i < SPLIT_AFTER; ++i) EXPECT_EQ(list.index_of(held[static_cast<std::size_t>(i)]), i);
  }
  EXPECT_EQ(list.add(splitting), SPLIT_AFTER);
  for (int i = 0; i < SPLIT_AFTER; ++i) EXPECT_EQ(list.index_of(held[static_cast<std::size_t>(i)]), i);
}

TEST(ObjectListFailure, TruncationDropsTheNewestEntriesAndTheirNodes) {
  const auto live = pool_live_elements();
  {
    ObjectList list;
    // Enough addresses in one slot that the trie is two levels deep, so that dropped nodes sit in
    // inner chains too.
    constexpr int ENTRIES = 40;
    for (int i = 0; i < ENTRIES; ++i) list.add(fake(FAKE_BASE + SAME_SLOT_STEP * static_cast<std::uintptr_t>(i)));
    list.remove(fake(FAKE_BASE + SAME_SLOT_STEP * 30));
    list.remove(fake(FAKE_BASE + SAME_SLOT_STEP * 3));
    list.get(35);
    const struct {
      int count;
    } cases[] = {{ENTRIES + 5}, {ENTRIES}, {25}, {4}, {0}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.count);
      const int before = list.count();
      list.truncate(c.count);
      const int kept = c.count < before ? c.count : before;
      EXPECT_EQ(list.count(), kept);
      EXPECT_EQ(list.get(kept), nullptr);
      for (int i = 0; i < ENTRIES; ++i) {
        ModelObject *object = fake(FAKE_BASE + SAME_SLOT_STEP * static_cast<std::uintptr_t>(i));
        const int expected = i < kept && i != 3 && i != 30 ? i : -1;
        EXPECT_EQ(list.index_of(object), expected) << i;
      }
      if (kept > 5) {
        EXPECT_EQ(list.get(5), fake(FAKE_BASE + SAME_SLOT_STEP * 5));
      }
    }
    // A truncated list grows on from its new end.
    EXPECT_EQ(list.add(fake(FAKE_BASE + SAME_SLOT_STEP * 7)), 0);
    EXPECT_EQ(list.add(fake(FAKE_BASE + SAME_SLOT_STEP * 3)), 1);
    EXPECT_EQ(list.get(1), fake(FAKE_BASE + SAME_SLOT_STEP * 3));
  }
  EXPECT_EQ(pool_live_elements(), live);
}

}  // namespace
