/*
 * Exercises sorted arrays of ints ordered by a comparison callback, in plain storage and after
 * build_view. sorted_from inserts values one at a time, so the order checked through ints_of is
 * the work of insert. Copies, and sorted arrays made from a GenericArray, share storage with their
 * source, while clone makes an independent array.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/sorted_array.h"

namespace {

// Negative means the probe sorts before the element, zero that they match. The result is a
// subtraction, so the values have to be close enough for the difference to fit in an int.
int compare_ints_probe(const void *probe, const void *element) {
  return *static_cast<const int *>(probe) - *static_cast<const int *>(element);
}

ElementType g_int_type = {static_cast<int>(sizeof(int)), -1, nullptr, ARRAY_CHUNK_ELEMENTS};

std::vector<int> ints_of(SortedArray &a) {
  std::vector<int> out;
  for (int i = 0; i < a.count(); ++i) out.push_back(*static_cast<int *>(a.get(i)));
  return out;
}

SortedArray sorted_from(const std::vector<int> &values) {
  SortedArray a(2, compare_ints_probe, &g_int_type, 0);
  for (int v : values) a.insert(&v);
  return a;
}

TEST(SortedArray, InsertionKeepsTheOrderAndRefusesDuplicates) {
  // Thirteen values go in, but 5 and 1 occur twice, so eleven remain.
  SortedArray a = sorted_from({5, 1, 9, 3, 5, 7, 1, 12, 0, 4, 11, 2, 8});
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12}));
  int position = -1;
  const int six = 6, nine = 9, big = 50, small = -5;
  EXPECT_EQ(a.find(&six, &position), 0);
  // A failed find gives the insertion index: six smaller values precede 6. A value above all gives
  // the count, 11, and one below all gives 0.
  EXPECT_EQ(position, 6);
  EXPECT_EQ(a.find(&nine, &position), 1);
  EXPECT_EQ(position, 8);
  EXPECT_EQ(a.find(&big, &position), 0);
  EXPECT_EQ(position, 11);
  EXPECT_EQ(a.find(&small, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(a.remove_value(&nine), 1);
  EXPECT_EQ(a.remove_value(&nine), 0);
  // insert_at takes its index from the caller, so the position is looked up again after the
  // removal to keep the order.
  a.find(&six, &position);
  a.insert_at(&six, position);
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}));
  SortedArray none;
  none.insert(&six);  // a handle without storage inserts nothing
  EXPECT_EQ(none.count(), 0);
}

TEST(SortedArray, ViewModeSearchesAndInsertsTheSame) {
  SortedArray a = sorted_from({10, 20, 30, 40});
  a.build_view();
  const int x = 25, y = 5, dup = 30;
  a.insert(&x);
  a.insert(&y);
  a.insert(&dup);
  EXPECT_EQ(ints_of(a), (std::vector<int>{5, 10, 20, 25, 30, 40}));
  int position = -1;
  EXPECT_EQ(a.find(&dup, &position), 1);
  EXPECT_EQ(position, 4);
  a.remove_value(&y);
  a.pack();
  EXPECT_EQ(ints_of(a), (std::vector<int>{10, 20, 25, 30, 40}));
  a.reverse();
  EXPECT_EQ(ints_of(a), (std::vector<int>{40, 30, 25, 20, 10}));
}

TEST(SortedArray, FromAGenericArraySortsTheSharedStorage) {
  GenericArray source(4, &g_int_type, 0);
  for (int v : {3, 1, 2}) source.append(&v);
  // Sorts the existing storage in place instead of copying it, leaving two handles on it.
  SortedArray sorted(source, compare_ints_probe);
  EXPECT_EQ(ints_of(sorted), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(*static_cast<int *>(source.get(0)), 1);  // the source sees the new order
  EXPECT_EQ(source.share_count_value(), 2);
}

TEST(SortedArray, ClonesAreDeepAndCopiesShare) {
  SortedArray a = sorted_from({1, 2, 3});
  SortedArray shared(a);
  SortedArray clone;
  a.clone(clone);
  const int four = 4;
  // Goes into the storage a also uses, so a grows to 4; the clone was taken earlier and keeps 3.
  shared.insert(&four);
  EXPECT_EQ(a.count(), 4);
  EXPECT_EQ(clone.count(), 3);
  EXPECT_EQ(clone.compare, a.compare);
  // Sorted arrays of sorted arrays clone recursively.
  SortedArray outer(1, [](const void *, const void *) { return 1; }, &g_sorted_array_type, 0);
  outer.insert_at(&a, 0);
  SortedArray outer_clone;
  outer.clone(outer_clone);
  // The cloned inner array already holds 4 and refuses it; only the 5 below raises its count, and
  // a stays at 4 throughout.
  static_cast<SortedArray *>(outer_clone.get(0))->insert(&four);
  const int five = 5;
  static_cast<SortedArray *>(outer_clone.get(0))->insert(&five);
  EXPECT_EQ(a.count(), 4);
  EXPECT_EQ(static_cast<SortedArray *>(outer_clone.get(0))->count(), 5);
  SortedArray raw[1];
  SortedArray::make_empty(raw);
  EXPECT_FALSE(raw[0].has_storage());
}

}  // namespace
