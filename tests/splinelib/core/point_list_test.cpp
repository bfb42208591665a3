/*
 * Builds doubly linked point lists, changes or queries them, and checks both the stored
 * coordinates and the raw links. Apart from the first test, which links nodes directly, lists come
 * from a flat row of numbers cut into points by the dimension, and flatten turns a list back into
 * such a row for comparison. The tests share no state, and each releases what it builds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::flatten;
using spltest::make_list;

TEST(PointList, CreateInsertAndFree) {
  SplPointList *list = spl_plist_create(nullptr, nullptr, 3, 2);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->head->prev, nullptr);
  EXPECT_EQ(list->tail->next, nullptr);
  EXPECT_EQ(list->head->next->next, list->tail);
  // Count 0 links the two nodes directly.
  SplPointNode *a = list->head;
  SplPointNode *c = list->tail;
  SplPointNode *b = a->next;
  spl_plist_node_destroy(&b, 2);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(spl_plist_insert_nodes(c, a, 0, 2), nullptr);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  // The following node is passed first and the preceding one second; the call returns the first
  // new node, giving a, inserted, one more, c.
  SplPointNode *inserted = spl_plist_insert_nodes(c, a, 2, 2);
  EXPECT_EQ(a->next, inserted);
  EXPECT_EQ(inserted->next->next, c);
  spl_plist_destroy(&list);
  EXPECT_EQ(list, nullptr);
  // A ring of nodes is freed once each (the sanitizer build checks the releases).
  SplPointNode *r0 = spl_plist_node_create(nullptr, nullptr, 3);
  SplPointNode *r1 = spl_plist_node_create(nullptr, r0, 3);
  SplPointNode *r2 = spl_plist_node_create(nullptr, r1, 3);
  r2->next = r0;
  r0->prev = r2;
  // Freeing starts in the middle of the ring, so the walk has to come round to its start and stop
  // there.
  spl_plist_free_nodes(&r1, 3);
  EXPECT_EQ(r1, nullptr);
}

TEST(PointList, CopyChangesDimension) {
  SplPointList *two = make_list({1, 2, 3, 4}, 2);
  SplPointList *three = spl_plist_copy(two, nullptr, 3);
  EXPECT_EQ(flatten(three), (std::vector<double>{1, 2, 0, 3, 4, 0}));
  ASSERT_NE(three->box, nullptr);
  EXPECT_EQ(three->box->max[1], 4);
  // Going up a dimension filled the third coordinate with 0, so dropping it again restores the
  // original numbers.
  SplPointList *back = spl_plist_copy(three, nullptr, 2);
  EXPECT_EQ(flatten(back), (std::vector<double>{1, 2, 3, 4}));
  spl_plist_destroy(&two);
  spl_plist_destroy(&three);
  spl_plist_destroy(&back);
}

TEST(PointList, DuplicatesReverseLongestPairAndNormal) {
  SplPointList *list = make_list({0, 0, 0, 0, 0, 0, 5, 5}, 2);
  EXPECT_EQ(spl_plist_remove_duplicates(list), 2);
  EXPECT_EQ(flatten(list), (std::vector<double>{0, 0, 5, 5}));
  EXPECT_EQ(list->count, 2);
  spl_plist_destroy(&list);

  list = make_list({0, 0, 1, 0, 2, 0, 2, 5, 7, 7}, 2);
  spl_plist_reverse(list);
  EXPECT_EQ(flatten(list), (std::vector<double>{7, 7, 2, 5, 2, 0, 1, 0, 0, 0}));
  double *a = nullptr;
  double *b = nullptr;
  // Pairs (7,7)-(2,5) and (2,0)-(1,0); the odd last point is no pair.
  EXPECT_EQ(spl_plist_longest_pair(list, &a, &b, 29.0), 1);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(b[1], 5);
  // The limit is a squared length and is inclusive: (7,7)-(2,5) gives 25 + 4 = 29, which passes at
  // 29 and fails at 30.
  EXPECT_EQ(spl_plist_longest_pair(list, &a, &b, 30.0), 0);
  spl_plist_destroy(&list);

  struct Case {
    std::vector<double> pts;
    int dim;
    double z;
  } cases[] = {{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 3, 1.0},
               {{0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 3, -1.0},
               {{0, 0, 0, 1, 0, 0}, 3, 1.0},
               {{0, 0, 1, 0, 1, 1}, 2, 1.0}};
  for (const Case &c : cases) {
    SplPointList *l = make_list(c.pts, c.dim);
    // Starting from 9 shows that the zeros are really written. Counter-clockwise squares give +z,
    // clockwise ones -z, and two points, which span no plane, still give +z.
    double n[3] = {9, 9, 9};
    spl_plist_normal3(l, n);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_DOUBLE_EQ(n[2], c.z);
    spl_plist_destroy(&l);
  }
}

TEST(PointList, SetsShareABox) {
  SplPointList *a = make_list({0, 0, 0, 1, 1, 1}, 3);
  SplPointList *b = make_list({-1, 2, 0.5}, 3);
  // Both lists are joined into a ring by hand before the set takes them.
  a->next = b;
  b->prev = a;
  b->next = a;
  a->prev = b;
  SplPointListSet *set = spl_plist_pair_create(2, a, b);
  SplBox *box = spl_plist_pair_get_box(set);
  // The minimum x of -1 and maximum y of 2 come from b, the maximum z of 1 from a, so the box must
  // span both lists.
  EXPECT_EQ(box->min[0], -1);
  EXPECT_EQ(box->max[1], 2);
  EXPECT_EQ(box->max[2], 1);
  // The set releases its lists too, so a and b are not destroyed separately.
  spl_plist_pair_destroy(&set);
  EXPECT_EQ(set, nullptr);
}
