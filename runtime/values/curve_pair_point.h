#pragma once
// CurvePairPoint: one place where two curves meet, with the parameter on each curve and how the
// curves relate on either side of it. Records are plain heap records (new, delete) in singly
// linked lists through next; a list belongs to its receiver, who frees it with
// intersection_list_free.
#include <cstdio>

#include "runtime/values/vector_types.h"

// How two curves relate on one side of a meeting point, walking along the first curve.
enum PairRelation : int {
  PAIR_UNCLASSIFIED = 0,  // found in closed form, crossing or touching not decided
  PAIR_CROSSING = 1,      // the unit tangents are not parallel
  PAIR_TOUCHING = 2,      // tangents parallel, or one end of a degenerate overlap
  PAIR_COINCIDENT = 3,    // the curves coincide on this side: a start record with relation_after
                          // 3 is followed by the end record of the coincident piece
};
constexpr int PAIR_RELATION_COUNT = 4;

// The relation's printed name; a fixed text for a value outside the table.
const char *pair_relation_name(int relation);

struct CurvePairPoint {
  // Both relations start as PAIR_UNCLASSIFIED; the maker sets them afterwards.
  CurvePairPoint(CurvePairPoint *next_point, const Point3 &at, double a, double b);

  // One line: the position, both parameters and the names of both relations.
  void debug_print(FILE *stream) const;

  CurvePairPoint *next;
  Point3 position;
  double param_a;  // on the first curve
  double param_b;  // on the second curve
  int relation_before;
  int relation_after;
};

// Deletes every record of *list and sets the head to null.
void intersection_list_free(CurvePairPoint **list);
// Writes the title, then a line per record chosen by its relation after; a coincident piece
// (relation after 3 and the record after it) prints as one line with both ends. Nothing for a
// null stream.
void intersection_list_print(const CurvePairPoint *list, FILE *stream, const char *title);
