// Point lists chained into pair records: destroying a list unlinks it from any chain shape.

#include <gtest/gtest.h>

#include "splinelib/spline_library.h"

namespace {

TEST(PointListChain, PairRecordsFreeEveryChainShape) {
  struct Case {
    const char *name;
    bool ring;  // else each new list is linked behind the last and ends in a self link
  };
  const Case cases[] = {{"ring", true}, {"self-ended chain", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplPointList *first = spl_plist_create(nullptr, nullptr, 2, 3);
    SplPointList *last = first;
    for (int k = 0; k < 3; ++k) last = spl_plist_create(c.ring ? first : nullptr, last, 2, 3);
    EXPECT_EQ(last->next, c.ring ? first : last);
    SplPointListSet *set = spl_plist_pair_create(4, first, last);
    spl_plist_pair_destroy(&set);
    EXPECT_EQ(set, nullptr);
  }
}

TEST(PointListChain, DestroyingTheEndOfAChainMakesItsNeighbourTheEnd) {
  SplPointList *a = spl_plist_create(nullptr, nullptr, 1, 2);
  SplPointList *b = spl_plist_create(nullptr, a, 1, 2);
  SplPointList *c = spl_plist_create(nullptr, b, 1, 2);
  spl_plist_destroy(&c);
  EXPECT_EQ(b->next, b);
  EXPECT_EQ(b->prev, a);
  spl_plist_destroy(&a);
  EXPECT_EQ(b->prev, b);
  EXPECT_EQ(b->next, b);
  spl_plist_destroy(&b);
}

}  // namespace
