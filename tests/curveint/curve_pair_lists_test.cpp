/*
 * Checks linked lists of intersection records: sorting, exchanging the two curves, undoing a
 * reversal, printing and freeing. A test builds a list from literal values, passes it to one
 * operation and reads the result back as a vector of parameters or as printed text. Operations
 * that can change which record comes first take the address of the head pointer, so a test must go
 * on with the updated head. Each test ends by handing its lists to their free function.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "curveint/curve_pair_lists.h"

namespace {

struct Values {
  double a, b;
};

// A list of records with the parameter pairs in order; relation_before carries the index, so
// that records can be told apart after sorting.
CurvePairPoint *make_list(const std::vector<Values> &values) {
  CurvePairPoint *head = nullptr;
  // Built from the back, because each new record goes in front of the head it is given. The cast
  // to int matters for an empty vector: i starts at -1 and the loop is skipped, leaving a null
  // head.
  for (int i = static_cast<int>(values.size()) - 1; i >= 0; --i) {
    head = new CurvePairPoint(head, Point3(i, 0, 0), values[i].a, values[i].b);
    head->relation_before = i;
  }
  return head;
}

std::vector<double> keys(const CurvePairPoint *list, bool second) {
  std::vector<double> out;
  // The walk moves only this function's copy of the pointer, so the caller can still free the
  // list.
  for (; list != nullptr; list = list->next) out.push_back(second ? list->param_b : list->param_a);
  return out;
}

std::string printed(const std::function<void(FILE *)> &print) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  print(stream);
  // The stream must be closed before text and size are read, since open_memstream brings them up
  // to date only on a flush or close. The buffer is then the caller's to free, after the copy is
  // taken.
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST(CurvePairListTest, SortsByEitherParameterInEitherOrder) {
  struct Case {
    const char *name;
    std::vector<Values> values;
    // Zero for which sorts by param_a and any other value by param_b; the cases use both 1 and 2
    // for the latter.
    int descending, which;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"empty", {}, 0, 0, {}},
      {"one record", {{0.5, 9}}, 0, 0, {0.5}},
      {"by a, ascending", {{3, 0}, {1, 5}, {2, 4}, {-1, 7}}, 0, 0, {-1, 1, 2, 3}},
      {"by a, descending", {{3, 0}, {1, 5}, {2, 4}, {-1, 7}}, 1, 0, {3, 2, 1, -1}},
      {"by b, ascending", {{3, 0}, {1, 5}, {2, 4}, {-1, 7}}, 0, 1, {0, 4, 5, 7}},
      {"by b, descending", {{3, 0}, {1, 5}, {2, 4}, {-1, 7}}, 1, 2, {7, 5, 4, 0}},
      {"equal keys all kept", {{1, 0}, {1, 1}, {0, 2}, {1, 3}, {1, 4}}, 0, 0, {0, 1, 1, 1, 1}},
      {"already sorted", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1, 0, {5, 4, 3, 2, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurvePairPoint *list = make_list(c.values);
    CurvePairPoint *only = list;
    intersection_list_sort(&list, c.descending, c.which);
    // Only the keys are compared, so the order among records with equal keys is left open.
    EXPECT_EQ(keys(list, c.which != 0), c.expected);
    if (c.values.size() == 1) {
      EXPECT_EQ(list, only) << "a one-record list is left as it is";
    }
    intersection_list_free(&list);
    EXPECT_EQ(list, nullptr);
  }
}

TEST(CurvePairListTest, SwappingTheCurvesExchangesParametersAndResorts) {
  CurvePairPoint *one = make_list({{0.25, 0.75}});
  one->relation_before = PAIR_CROSSING;
  one->relation_after = PAIR_TOUCHING;
  intersection_list_swap_curves(&one);
  EXPECT_DOUBLE_EQ(one->param_a, 0.75);
  EXPECT_DOUBLE_EQ(one->param_b, 0.25);
  EXPECT_EQ(one->relation_before, PAIR_CROSSING) << "relations stay as they were";
  EXPECT_EQ(one->relation_after, PAIR_TOUCHING);
  intersection_list_free(&one);

  CurvePairPoint *list = make_list({{0, 3}, {1, 1}, {2, 2}});
  intersection_list_swap_curves(&list);
  // The pairs (0, 3), (1, 1), (2, 2) become (3, 0), (1, 1), (2, 2); sorting by the new param_a
  // then moves (3, 0) to the end, so param_b reads 1, 2, 0.
  EXPECT_EQ(keys(list, false), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(keys(list, true), (std::vector<double>{1, 2, 0}));
  intersection_list_free(&list);
}

TEST(CurvePairListTest, UnreverseNegatesTheReversedCurvesParameters) {
  struct Case {
    int reversed_a, reversed_b;
    double a, b;
    int before, after;
  };
  // Reversing the first curve also exchanges the relations before and after, as these follow its
  // direction; reversing the second changes only the sign of param_b.
  const Case cases[] = {
      {1, 0, -0.25, 0.5, PAIR_COINCIDENT, PAIR_CROSSING},
      {0, 1, 0.25, -0.5, PAIR_CROSSING, PAIR_COINCIDENT},
      {1, 1, -0.25, -0.5, PAIR_COINCIDENT, PAIR_CROSSING},
      {0, 0, 0.25, 0.5, PAIR_CROSSING, PAIR_COINCIDENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "reversed " << c.reversed_a << " " << c.reversed_b);
    CurvePairPoint *list = make_list({{0.25, 0.5}});
    list->relation_before = PAIR_CROSSING;
    list->relation_after = PAIR_COINCIDENT;
    curve_pair_list_unreverse(list, c.reversed_a, c.reversed_b);
    EXPECT_DOUBLE_EQ(list->param_a, c.a);
    EXPECT_DOUBLE_EQ(list->param_b, c.b);
    EXPECT_EQ(list->relation_before, c.before);
    EXPECT_EQ(list->relation_after, c.after);
    intersection_list_free(&list);
  }
}

TEST(CurvePairListTest, TheSecondPrintEntryPrintsTheSame) {
  CurvePairPoint *list = make_list({{0, 1}, {2, 3}, {4, 5}});
  list->relation_after = PAIR_COINCIDENT;
  list->next->relation_before = PAIR_COINCIDENT;
  const std::string first = printed([&](FILE *f) { intersection_list_print(list, f, "title"); });
  const std::string second = printed([&](FILE *f) { curve_pair_list_print(list, f, "title"); });
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("coincident"), std::string::npos);
  intersection_list_free(&list);
}

TEST(CsiPointListTest, SortsFreesAndPrints) {
  const double params[] = {0.5, -2.0, 3.0, 0.5, 1.0};
  IntersectionPoint *list = nullptr;
  // Each record goes in front, so the list starts as 1, 0.5, 3, -2, 0.5. Position x repeats the
  // parameter, which would show a sort that moved the keys alone.
  for (double t : params) list = new IntersectionPoint(list, Point3(t, 0, 0), t, CS_INSIDE, CS_OUTSIDE);
  csi_point_list_sort(&list);
  std::vector<double> sorted;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) {
    sorted.push_back(r->parameter);
    EXPECT_DOUBLE_EQ(r->position.x, r->parameter) << "records move whole";
  }
  EXPECT_EQ(sorted, (std::vector<double>{-2.0, 0.5, 0.5, 1.0, 3.0}));
  const std::string text = printed([&](FILE *f) { csi_point_list_print(list, f, "hits"); });
  EXPECT_NE(text.find("hits"), std::string::npos);
  EXPECT_NE(text.find(containment_state_name(CS_INSIDE)), std::string::npos);
  EXPECT_NE(text.find(containment_state_name(CS_OUTSIDE)), std::string::npos);
  csi_point_list_free(&list);
  EXPECT_EQ(list, nullptr);
  csi_point_list_sort(&list);
  EXPECT_EQ(list, nullptr) << "an empty list is left alone";
}

}  // namespace
