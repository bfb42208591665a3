/*
 * Exercises knot arrays, which keep each distinct knot value once, in ascending order, with its
 * multiplicity. Tests build an array from a flat vector through make, apply an operation, and
 * check the result with expect_entries as pairs of multiplicity and value. Two kinds of index
 * occur: an entry index counts distinct values, and a flat index counts knots with repetition.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "runtime/containers/knot_array.h"
#include "runtime/settings/tolerance.h"

namespace {

struct Entry {
  int multiplicity;
  double value;
};

std::vector<Entry> entries_of(KnotArray &a) {
  std::vector<Entry> out;
  for (int i = 0; i < a.count(); ++i) out.push_back({*a.multiplicity(i), *a.value(i)});
  return out;
}

void expect_entries(KnotArray &a, const std::vector<Entry> &expected) {
  const std::vector<Entry> got = entries_of(a);
  // A size mismatch leaves this helper before the loop can index past the shorter list; the
  // calling test carries on.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].multiplicity, expected[i].multiplicity) << "entry " << i;
    EXPECT_DOUBLE_EQ(got[i].value, expected[i].value) << "entry " << i;
  }
}

std::vector<double> doubles_of(GenericArray &a) {
  std::vector<double> out;
  for (int i = 0; i < a.count(); ++i) out.push_back(*static_cast<double *>(a.get(i)));
  return out;
}

KnotArray make(const std::vector<double> &knots) {
  KnotArray a;
  // An empty vector passes count 0 and a data pointer that may be null.
  knot_array_from_vector(a, static_cast<int>(knots.size()), knots.data());
  return a;
}

TEST(KnotArray, FromAFlatVectorWithMultiplicities) {
  const std::vector<double> flat = {0, 0, 0, 0.5, 1, 1, 1};
  KnotArray a = make(flat);
  expect_entries(a, {{3, 0}, {1, 0.5}, {3, 1}});
  EXPECT_EQ(a.total_count(), 7);
  GenericArray values;
  a.flat_values(values);
  EXPECT_EQ(doubles_of(values), flat);
  // Flat indices 0 to 2 fall in the first entry, 3 in the second and 4 to 6 in the third.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(a.value_at_flat(k), flat[static_cast<size_t>(k)]);
  // Knots that differ by less than the relative merge tolerance join an entry.
  KnotArray b = make({0, 1e-13, 2, 2 + 1e-12, 4});
  expect_entries(b, {{2, 0}, {2, 2}, {1, 4}});
}

TEST(KnotArray, DegenerateVectors) {
  KnotArray all_equal = make({2, 2, 2, 2});
  expect_entries(all_equal, {{4, 2}});
  KnotArray none = make({});
  // Even an empty vector yields storage, which is what lets add_knot put in a first entry below.
  EXPECT_TRUE(none.has_storage());
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.total_count(), 0);
  none.add_knot(1.5);
  expect_entries(none, {{1, 1.5}});
  KnotArray single = make({3});
  expect_entries(single, {{1, 3}});
  // An all-equal vector has an empty range: mapping it changes nothing.
  all_equal.map_range(2, 10, 20);
  expect_entries(all_equal, {{4, 2}});
}

TEST(KnotArray, ValuesAtOffsets) {
  KnotArray a = make({1, 1, 2, 3, 3});
  // The offset d counts flat knots from the last copy of entry i, and a step outside the array
  // gives 0. In 1, 1, 2, 3, 3 entry 2 ends at flat index 4, so d = -1 is still 3, -2 is 2, -3 is
  // 1, and -5 falls off the front.
  const struct {
    int i, d;
    double expected;
  } cases[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 4, 0}, {2, -1, 3},
               {2, -2, 2}, {2, -3, 1}, {2, -5, 0}, {1, 0, 2}, {2, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.i * 10 + c.d);
    EXPECT_EQ(a.value_at_offset(c.i, c.d), c.expected);
  }
  // Changing the signs alone would leave the values descending, so the entries are reversed too,
  // each keeping its multiplicity.
  a.negate();
  expect_entries(a, {{2, -3}, {1, -2}, {2, -1}});
}

TEST(KnotArray, IndexQueries) {
  KnotArray a = make({0, 0, 0, 0.5, 1, 1, 1});
  int position = 99;
  EXPECT_EQ(a.index_of_knot(4, &position), 2);
  // position is the distance to the last copy of the knot's entry: the value 1 ends at flat index
  // 6, and 4 - 6 = -2. It is therefore the offset value_at_offset would take to get back to that
  // knot.
  EXPECT_EQ(position, -2);
  EXPECT_EQ(a.index_of_knot(2, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(a.index_of_knot(3, &position), 1);
  EXPECT_EQ(a.index_of_knot(7, &position), -1);
  // The running totals are 3, 4 and 7, and a count equal to a total gives that entry. Zero and a
  // count above 7 give the index just outside either end, -1 or 3; counting from the end mirrors
  // this.
  const struct {
    int n, from_start, from_end;
  } cases[] = {{0, -1, 3}, {3, 0, 2}, {4, 1, 1}, {7, 2, 0}, {8, 3, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(a.index_at_count(c.n), c.from_start);
    EXPECT_EQ(a.index_at_count_from_end(c.n), c.from_end);
  }
  EXPECT_EQ(a.find(0.5 + g_resolution / 2, &position), 1);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(a.find(0.75, &position), 0);
  // When nothing matches, position is where the value would be inserted, here between 0.5 and 1.
  EXPECT_EQ(position, 2);
}

TEST(KnotArray, MappingAndDifferences) {
  KnotArray a = make({0, 0, 0, 0.5, 1, 1, 1});
  GenericArray differences;
  a.differences(differences);
  // Seven knots give eight numbers: the six gaps between neighbours with a 0 added at each end. A
  // single knot has no gaps and leaves just the two zeros.
  EXPECT_EQ(doubles_of(differences), (std::vector<double>{0, 0, 0, 0.5, 0.5, 0, 0, 0}));
  a.map_range(3, 10, 20);
  expect_entries(a, {{3, 10}, {1, 15}, {3, 20}});
  KnotArray one = make({5});
  one.differences(differences);
  EXPECT_EQ(doubles_of(differences), (std::vector<double>{0, 0}));
}

TEST(KnotArray, AddingAppendingAndMerging) {
  KnotArray a = make({0, 0, 0, 0.5, 1, 1, 1});
  a.add_knot(0.5 + g_resolution / 2);
  expect_entries(a, {{3, 0}, {2, 0.5}, {3, 1}});
  a.add_knot(0.25);
  expect_entries(a, {{3, 0}, {1, 0.25}, {2, 0.5}, {3, 1}});
  // 0.5 does not lie beyond the last value 1, so this append changes nothing; 2 does, and is added
  // with its multiplicity.
  a.append(0.5, 3);
  expect_entries(a, {{3, 0}, {1, 0.25}, {2, 0.5}, {3, 1}});
  a.append(2, 2);
  expect_entries(a, {{3, 0}, {1, 0.25}, {2, 0.5}, {3, 1}, {2, 2}});

  KnotArray target = make({0, 0, 0, 1, 1, 1});
  KnotArray source = make({0, 0, 0.75, 1, 1});
  // Merging keeps the larger multiplicity of each value instead of the sum: 0 has 3 against 2 and
  // stays at 3, while 0.75 is new. The merge with higher then lifts 0 to 4.
  EXPECT_EQ(target.merge(source), 3);
  expect_entries(target, {{3, 0}, {1, 0.75}, {3, 1}});
  KnotArray higher = make({0, 0, 0, 0, 1});
  target.merge(higher);
  expect_entries(target, {{4, 0}, {1, 0.75}, {3, 1}});
}

TEST(KnotArray, CopiesShareAndClonesDoNot) {
  KnotArray a = make({0, 1, 2});
  KnotArray shared(a);
  // Copies have no copy on write here, so a knot added through one handle shows in the other.
  shared.add_knot(1);
  EXPECT_EQ(*a.multiplicity(1), 2);
  SortedArray clone;
  a.clone(clone);
  a.add_knot(1);
  EXPECT_EQ(static_cast<KnotEntry *>(clone.get(1))->multiplicity, 2);
  EXPECT_EQ(*a.multiplicity(1), 3);
}

TEST(KnotArray, Print) {
  KnotArray a = make({0, 0, 1});
  std::ostringstream out;
  a.print(out);
  EXPECT_EQ(out.str(), "2 x 0; 1 x 1; (end of knots)\n");
}

}  // namespace
