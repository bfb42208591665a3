/*
 * Exercises an array that keeps its elements in a series of chunks and can switch to a view, a
 * mode in which edits and reversals act on the view's order until packing writes that order back
 * into chunks. Handles share storage through a count, so several tests check who sees an edit and
 * when elements are released. The small helpers build int arrays and read back contents, chunk
 * fill and capacities. Fixed cases trace single operations, and a random test compares both modes
 * with a vector.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/containers/homogeneous_point.h"

namespace {

// The capacity given here is that of the first chunk only; later chunks get their own size.
GenericArray int_array(int capacity, int count = 0) {
  return GenericArray(capacity, static_cast<int>(sizeof(int)), count, nullptr, nullptr, nullptr);
}

std::vector<int> ints_of(GenericArray &a) {
  std::vector<int> out;
  for (int i = 0; i < a.count(); ++i) out.push_back(*static_cast<int *>(a.get(i)));
  return out;
}

GenericArray ints_from(const std::vector<int> &values, int capacity = 5) {
  GenericArray a = int_array(capacity);
  // The address of the loop variable is enough because the array copies the value during the call.
  for (int v : values) a.append(&v);
  return a;
}

std::vector<int> chunk_used(const GenericArray &a) {
  std::vector<int> out;
  for (int k = 0; k < a.chunk_count(); ++k) out.push_back(a.chunk(k)->used);
  return out;
}

std::vector<int> chunk_capacities(const GenericArray &a) {
  std::vector<int> out;
  for (int k = 0; k < a.chunk_count(); ++k) out.push_back(a.chunk(k)->capacity);
  return out;
}

// Every chunk but the last is full; the last holds an element unless it is the only chunk.
void expect_chunk_invariants(const GenericArray &a) {
  const int n = a.chunk_count();
  for (int k = 0; k + 1 < n; ++k) EXPECT_EQ(a.chunk(k)->used, a.chunk(k)->capacity) << "chunk " << k;
  if (n > 1) {
    EXPECT_GE(a.chunk(n - 1)->used, 1);
  }
}

// The values sorted here lie between 0 and 9, so the difference cannot overflow.
int ascending_ints(const void *a, const void *b) {
  return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}

// Nonzero means equal, and the searched value comes before the array's element; the list's match
// callback does the opposite on both counts.
int equal_points(const void *value, const void *element) {
  return homogeneous_points_equal(*static_cast<const HomogeneousPoint *>(value),
                                  *static_cast<const HomogeneousPoint *>(element));
}

TEST(GenericArray, AppendingAddsChunksOfTen) {
  GenericArray a = int_array(5);
  const int *first = nullptr;
  for (int i = 0; i < 12; ++i) {
    a.append(&i);
    // The address is taken while there is a single element, so that it can be compared after a
    // second chunk has been added.
    if (i == 0) first = static_cast<int *>(a.get(0));
  }
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(chunk_capacities(a), (std::vector<int>{5, 10}));
  EXPECT_EQ(chunk_used(a), (std::vector<int>{5, 7}));
  EXPECT_EQ(a.get(0), first);  // growing never moves stored elements
  // The 15 equals the capacity of both chunks, 5 + 10, although only 3 slots are still unused.
  EXPECT_EQ(a.spare_slots(), 15);
}

TEST(GenericArray, InsertingAtTheFrontOfAFullChunk) {
  GenericArray a = ints_from({1, 2, 3, 4, 5});
  const int zero = 0;
  // The first chunk is full, so its last element, 5, has to move on into a new chunk: 0 to 4 stay
  // in the first and 5 stands alone in the second.
  a.insert_at(&zero, 0);
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(chunk_capacities(a), (std::vector<int>{5, 10}));
  EXPECT_EQ(chunk_used(a), (std::vector<int>{5, 1}));
  const int nine = 9;
  a.insert_at(&nine, 3);
  a.insert_at(&nine, 100);  // past the end appends
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 9, 3, 4, 5, 9}));
  // The count comes first, then the position: two elements go in at index 1, so the 1 that stood
  // there moves to index 3.
  a.insert_default(2, 1);
  EXPECT_EQ(a.count(), 10);
  EXPECT_EQ(*static_cast<int *>(a.get(3)), 1);
  // An element of the array itself may be the value inserted.
  GenericArray b = ints_from({7, 8, 9});
  // The source slot lies in the range that shifts to make room, so the value must survive that
  // shift: 7, 8, 9 becomes 9, 7, 8, 9.
  b.insert_at(b.get(2), 0);
  EXPECT_EQ(ints_of(b), (std::vector<int>{9, 7, 8, 9}));
}

TEST(GenericArray, RemovingDropsEmptiedChunks) {
  GenericArray a = int_array(10);
  for (int i = 0; i < 11; ++i) a.append(&i);
  EXPECT_EQ(chunk_used(a), (std::vector<int>{10, 1}));
  // Takes a count and an exclusive end, so this removes indexes 8, 9 and 10. The second chunk held
  // only index 10 and disappears.
  a.remove_at(3, 11);
  EXPECT_EQ(chunk_used(a), (std::vector<int>{8}));
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Two elements ending before index 3 are those at indexes 1 and 2.
  a.remove_at(2, 3);
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 3, 4, 5, 6, 7}));
  a.remove_one(0);
  a.remove_one(4);
  EXPECT_EQ(ints_of(a), (std::vector<int>{3, 4, 5, 6}));
  // The caller owns the returned copy and must release it with free.
  int *copy = static_cast<int *>(a.pop_back_copy());
  EXPECT_EQ(*copy, 6);
  std::free(copy);
  // Only 3 elements are left, so the request for 5 is cut down to them. The last remaining chunk
  // is kept even when empty.
  a.remove_back(5);  // more than there are
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.chunk_count(), 1);

  GenericArray b = ints_from({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 5);
  // After the first 5, two more elements leave the next chunk. The rest must close up, since only
  // the last chunk may be partly filled.
  b.remove_front(7);  // the first chunk of 5 goes whole
  EXPECT_EQ(ints_of(b), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  expect_chunk_invariants(b);
}

TEST(GenericArray, CopiesShareUntilUnshared) {
  GenericArray a = ints_from({1, 2});
  GenericArray b(a);
  EXPECT_EQ(a.share_count_value(), 2);
  const int three = 3;
  // Copying a handle does not copy elements, so an append through b shows up in a as well.
  b.append(&three);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3}));
  GenericArray c;
  // Here c receives separate storage, while a goes on sharing with b. That is why the next append
  // brings c to 4 and leaves a at 3.
  a.unshare(c);
  c.append(&three);
  EXPECT_EQ(a.count(), 3);
  EXPECT_EQ(c.count(), 4);
  // Assignment gives up b's share of the old storage before the counts are read: a drops to 1 and
  // c rises to 2.
  b = c;
  EXPECT_EQ(a.share_count_value(), 1);
  EXPECT_EQ(c.share_count_value(), 2);
  GenericArray raw_storage[1];
  GenericArray &assigned = GenericArray::assign(raw_storage, a);
  EXPECT_EQ(a.share_count_value(), 2);
  assigned.clear();
  EXPECT_EQ(a.share_count_value(), 1);
}

TEST(GenericArray, ReleasingSharedPointArrays) {
  const HomogeneousPoint p(3, {1, 2, 3});
  GenericArray a;
  homogeneous_point_array(a, 0, 4);
  a.append(&p);
  a.append(&p);
  // One reference belongs to p itself and one to each of the two stored points.
  EXPECT_EQ(p.share_count_value(), 3);
  {
    GenericArray b(a);
    b.clear();  // storage still shared: nothing destroyed
    EXPECT_EQ(p.share_count_value(), 3);
  }
  // This is the last handle on the storage, so both stored points are now destroyed and the count
  // returns to 1.
  a.clear();
  EXPECT_EQ(p.share_count_value(), 1);
  EXPECT_FALSE(a.has_storage());
}

TEST(GenericArray, ReverseTwiceRestoresTheOrderInBothModes) {
  // Seven elements with a first chunk of 5 make the reversal cross a chunk boundary, and the odd
  // count leaves 4 in the middle.
  GenericArray a = ints_from({1, 2, 3, 4, 5, 6, 7});
  a.reverse();
  EXPECT_EQ(ints_of(a), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  a.reverse();
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  a.build_view();
  a.reverse();
  EXPECT_EQ(ints_of(a), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  a.reverse();
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(GenericArray, ViewEditsThenPackKeepTheViewOrder) {
  GenericArray a = ints_from({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  GenericArray shared(a);
  a.build_view();  // the storage is made private first
  EXPECT_EQ(shared.share_count_value(), 1);
  const int x = 100, y = 200;
  a.insert_at(&x, 0);
  // The list is 100, 0, 1, 2, 3, 4, 5 and so on, so the three elements before index 6 are 2, 3 and
  // 4.
  a.remove_at(3, 6);
  a.append(&y);
  a.insert_default(1, 2);
  *static_cast<int *>(a.get(2)) = 300;
  // After the default slot at index 2 has become 300, the order is 100, 0, 300, 1, 5, 6, 7, so
  // index 5 holds 6.
  a.remove_one(5);
  a.reverse();
  const std::vector<int> in_view = ints_of(a);
  EXPECT_EQ(in_view, (std::vector<int>{200, 11, 10, 9, 8, 7, 5, 1, 300, 0, 100}));
  // Packing drops the view, so the chunks themselves must now hold the elements in the order the
  // view showed, without gaps.
  a.pack();
  EXPECT_EQ(a.view, nullptr);
  EXPECT_EQ(ints_of(a), in_view);
  expect_chunk_invariants(a);
  EXPECT_EQ(ints_of(shared), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(GenericArray, ViewAndPackOfHomogeneousPointsReleaseEveryPoint) {
  const HomogeneousPoint p(2, {1, 2});
  {
    GenericArray a;
    homogeneous_point_array(a, 0, 3);
    for (int i = 0; i < 5; ++i) a.append(&p);
    a.build_view();
    a.remove_one(1);
    a.prepend_default(2);
    a.insert_at(&p, 3);
    a.remove_back(1);
    a.pack();
    EXPECT_EQ(a.count(), 6);
    EXPECT_TRUE(homogeneous_array_point(a, 0)->is_empty());
    EXPECT_EQ(homogeneous_array_point(a, 2)->x(), 1);
    // Five points less one removed, plus one inserted, less one taken from the back leaves 4
    // copies, and p itself makes 5. The two prepended points are empty and do not count.
    EXPECT_EQ(p.share_count_value(), 5);
  }
  // The array went out of scope above, and must have released each remaining point exactly once.
  EXPECT_EQ(p.share_count_value(), 1);
}

TEST(GenericArray, FindAndSort) {
  GenericArray a;
  homogeneous_point_array(a, 0, 4);
  const HomogeneousPoint u(3, {1, 0, 0}), v(3, {0, 1, 0});
  for (const HomogeneousPoint *h : {&u, &v, &u, &v}) a.append(h);
  // The third coordinate is off by 1e-12 yet still has to match v, so the equality test allows a
  // small tolerance.
  const HomogeneousPoint probe(3, {0, 1, 1e-12});
  // The search includes the start index and writes back the match: from 2 it skips the v at 1 and
  // finds the one at 3. A null start searches from the beginning, and a start of 4, equal to the
  // count, finds nothing.
  int start = 2;
  EXPECT_EQ(a.find(&probe, equal_points, &start), 1);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(a.find(&probe, equal_points, nullptr), 1);
  start = 4;
  EXPECT_EQ(a.find(&probe, equal_points, &start), 0);

  // Twelve values do not fit in the first chunk, so sorting has to work across chunks, and the
  // three equal 3s must all survive.
  GenericArray b = ints_from({5, 3, 9, 1, 3, 7, 2, 8, 6, 0, 4, 3});
  b.sort(ascending_ints);
  EXPECT_EQ(ints_of(b), (std::vector<int>{0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9}));
  GenericArray c = ints_from({4, 2, 3, 1});
  c.build_view();
  c.sort(ascending_ints);
  EXPECT_EQ(ints_of(c), (std::vector<int>{1, 2, 3, 4}));
}

TEST(GenericArray, EmptyHandlesAndPrependingToAnEmptyArray) {
  GenericArray empty;
  EXPECT_FALSE(empty.has_storage());
  EXPECT_EQ(empty.count(), 0);
  // Clearing a handle that has no storage must do nothing, however often it is repeated.
  empty.clear();
  empty.clear();
  GenericArray a = int_array(4);
  a.prepend_default(2);
  const int five = 5;
  a.append(&five);  // must follow the prepended elements, not hide behind an empty chunk
  EXPECT_EQ(a.count(), 3);
  EXPECT_EQ(*static_cast<int *>(a.get(2)), 5);
  expect_chunk_invariants(a);
  GenericArray b = ints_from({1, 2, 3});
  // Both new elements fit into the first chunk of 5, and the old first element moves to index 2.
  b.prepend_default(2);
  EXPECT_EQ(b.count(), 5);
  EXPECT_EQ(*static_cast<int *>(b.get(2)), 1);
  expect_chunk_invariants(b);
}

TEST(GenericArray, PlainCopiesAndCallbackCopies) {
  GenericArray a = ints_from({4, 5, 6});
  // The result is one contiguous block that the caller must release with free.
  int *plain = static_cast<int *>(a.to_plain_array());
  EXPECT_EQ(plain[0], 4);
  EXPECT_EQ(plain[2], 6);
  std::free(plain);
  int caller_storage[4] = {7, 8, 0, 0};
  // Wraps the caller's buffer with 2 of its 4 slots in use, so the append writes straight into the
  // third slot. The buffer is declared first and therefore outlives the array.
  GenericArray over(caller_storage, 2, a.type, 4);
  const int nine = 9;
  over.append(&nine);
  EXPECT_EQ(caller_storage[2], 9);
  GenericArray points;
  homogeneous_point_array(points, 0, 2);
  const HomogeneousPoint p(1, {5});
  points.append(&p);
  GenericArray copy;
  points.copy_by_callback(copy);
  EXPECT_EQ(copy.count(), 1);
  // The copy holds a reference of its own: p, the element in points and the element in copy make
  // 3.
  EXPECT_EQ(p.share_count_value(), 3);
}

TEST(GenericArray, NetsDeepCopyTheirRows) {
  GenericArray net(2, &g_generic_array_type, 0);
  GenericArray row = ints_from({1, 2});
  // The elements are array handles themselves, so the stored one shares its storage with row.
  net.append(&row);
  GenericArray copy;
  // Unsharing copies the rows too, not just their handles; otherwise the append through the copy
  // would also lengthen row.
  net.unshare(copy);
  const int three = 3;
  static_cast<GenericArray *>(copy.get(0))->append(&three);
  EXPECT_EQ(row.count(), 2);  // the copy's row is its own
  static_cast<GenericArray *>(net.get(0))->append(&three);
  EXPECT_EQ(row.count(), 3);  // the original's row shares the outside handle's storage
}

TEST(GenericArray, RandomEditsMatchAPlainVector) {
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "chunks" : "view");
    std::mt19937 random(11 + static_cast<unsigned>(mode));
    // A first chunk of only 3 makes edits cross chunk boundaries early on.
    GenericArray a = int_array(3);
    if (mode == 1) a.build_view();
    std::vector<int> model;
    for (int step = 0; step < 1500; ++step) {
      const int n = static_cast<int>(model.size());
      const unsigned choice = random() % 8;
      const int value = step;
      // Of eight choices, three insert, one appends and four remove. On an empty array the
      // removing choices do nothing.
      if (choice < 3) {
        const int i = static_cast<int>(random() % static_cast<unsigned>(n + 1));
        a.insert_at(&value, i);
        model.insert(model.begin() + i, value);
      } else if (choice < 4) {
        a.append(&value);
        model.push_back(value);
      } else if (choice < 6 && n > 0) {
        // The end lies in 1 to n and k is at most the smaller of end and 3, so the range never
        // starts below 0. With an end of 2, for example, k is 1 or 2.
        const int end = 1 + static_cast<int>(random() % static_cast<unsigned>(n));
        const int k = 1 + static_cast<int>(random() % static_cast<unsigned>(end < 3 ? end : 3));
        a.remove_at(k, end);
        model.erase(model.begin() + (end - k), model.begin() + end);
      } else if (choice < 7 && n > 0) {
        // As k can be 4 with fewer elements left, the model cuts it to n, and the array must do
        // the same.
        const int k = 1 + static_cast<int>(random() % 4);
        a.remove_front(k);
        model.erase(model.begin(), model.begin() + (k < n ? k : n));
      } else if (n > 0) {
        a.remove_back(1);
        model.pop_back();
      }
      ASSERT_EQ(a.count(), static_cast<int>(model.size())) << "step " << step;
      // The chunk layout is checked after each step only without a view; in view mode that check
      // waits until the array has been packed.
      if (mode == 0) expect_chunk_invariants(a);
    }
    EXPECT_EQ(ints_of(a), model);
    // Packing also runs in chunk mode, where it must leave the contents unchanged.
    a.pack();
    EXPECT_EQ(ints_of(a), model);
    expect_chunk_invariants(a);
  }
}

TEST(GenericArrayDeathTest, OutOfRangeGetIsCaughtInDebugBuilds) {
  GenericArray a = ints_from({1, 2, 3});
  // Index 3 would still fit the first chunk's capacity of 5, so the check has to be against the
  // count. When NDEBUG is defined, the macro merely runs the statement and expects no death.
  EXPECT_DEBUG_DEATH(a.get(3), "out of range");
  EXPECT_DEBUG_DEATH(a.get(-1), "out of range");
}

}  // namespace
