#include "runtime/values/curve_pair_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/runtime/output_capture.h"

namespace {

TEST(CurvePairPointTest, ARecordStartsUnclassifiedAndAListFreesToNull) {
  auto *second = new CurvePairPoint(nullptr, Point3(4, 5, 6), 0.5, 0.25);
  auto *first = new CurvePairPoint(second, Point3(1, 2, 3), 0.1, 0.2);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->relation_before, PAIR_UNCLASSIFIED);
  EXPECT_EQ(first->relation_after, PAIR_UNCLASSIFIED);
  EXPECT_EQ(second->param_b, 0.25);
  EXPECT_EQ(second->position.z, 6.0);
  CurvePairPoint *list = first;
  intersection_list_free(&list);
  EXPECT_EQ(list, nullptr);
  intersection_list_free(&list);  // an empty list stays empty
}

TEST(CurvePairPointTest, APrintedListShowsAPieceAsOneLine) {
  auto *end = new CurvePairPoint(nullptr, Point3(2, 0, 0), 2.0, 1.0);
  auto *start = new CurvePairPoint(end, Point3(1, 0, 0), 1.0, 0.0);
  auto *crossing = new CurvePairPoint(start, Point3(0, 0, 0), 0.0, 0.5);
  crossing->relation_before = crossing->relation_after = PAIR_CROSSING;
  start->relation_before = start->relation_after = PAIR_COINCIDENT;
  end->relation_before = end->relation_after = PAIR_COINCIDENT;
  CapturedStream out;
  intersection_list_print(crossing, out.file(), "pairs");
  const std::string text = out.text();
  EXPECT_EQ(text.rfind("pairs\n", 0), 0u);
  EXPECT_NE(text.find("crossing"), std::string::npos);
  EXPECT_NE(text.find("coincident from"), std::string::npos);
  // Three records, two lines after the title: the piece's end shares its start's line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  CapturedStream one;
  start->debug_print(one.file());
  EXPECT_NE(one.text().find("before coincident after coincident"), std::string::npos);
  EXPECT_STREQ(pair_relation_name(7), "unknown relation");
  intersection_list_print(crossing, nullptr, "nothing");
  intersection_list_free(&crossing);
}

}  // namespace
