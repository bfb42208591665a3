#pragma once
// The knot vector of a spline held as its distinct values in ascending order, each with its
// multiplicity. Flat position k of the knot vector lies in the entry whose running sum of
// multiplicities first exceeds k; an entry is anchored at its last copy.

#include <ostream>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/sorted_array.h"

struct KnotEntry {
  int multiplicity;
  double value;
};

// 0 when the values differ by less than g_resolution; else 1 when probe >= entry, -1 below.
int knot_compare(const void *probe, const void *entry);

// Plain elements of KnotEntry size.
extern ElementType g_knot_type;

// Relative tolerance (on the span of the vector) under which knot_array_from_vector merges knots.
constexpr double KNOT_MERGE_TOLERANCE = 1.0e-10;

class KnotArray : public SortedArray {
 public:
  KnotArray() = default;  // empty handle
  KnotArray(int capacity, int count);

  KnotEntry *entry(int i) { return static_cast<KnotEntry *>(get(i)); }
  double *value(int i) { return &entry(i)->value; }
  int *multiplicity(int i) { return &entry(i)->multiplicity; }
  // k below total_count().
  double value_at_flat(int k);
  int find(double x, int *position);
  // Inserts {m, x} unless a value equal to x is present.
  KnotArray &append(double x, int m);
  // Raises the multiplicity of x when present, else inserts {1, x} at its place.
  KnotArray &add_knot(double x);
  int total_count();
  // The value at flat position (flat position of entry i) + d; 0 outside the knot vector.
  double value_at_offset(int i, int d);
  // The entry holding flat position k (-1 when there is none); through position, k minus that
  // entry's flat position.
  int index_of_knot(int k, int *position);
  // The first entry at which the running sum from the start reaches n (-1 for n = 0, count when
  // the sum never does).
  int index_at_count(int n);
  // The same summed from the last entry back (count for n = 0, -1 when never reached).
  int index_at_count_from_end(int n);
  // The knots of the reversed parameter t -> -t, still ascending.
  KnotArray &negate();
  // Every entry of b raises a's multiplicity to the larger of the two or is inserted; returns
  // b's entry count.
  int merge(KnotArray &b);
  // Maps the range of a clamped spline of order n, [p, q], onto [lo, hi]; nothing changes when
  // the range is empty (p = q).
  KnotArray &map_range(int n, double lo, double hi);
  // total_count + 1 doubles: 0, the jumps between flat knots j - 1 and j, 0.
  ::GenericArray &differences(::GenericArray &out);
  // Every value repeated by its multiplicity.
  ::GenericArray &flat_values(::GenericArray &out);
  // Every entry's multiplicity and value, a closing text, a flush.
  std::ostream &print(std::ostream &stream);
};

// Builds a from n ascending knots; knots within KNOT_MERGE_TOLERANCE of the first value of
// their entry (relative to the span) join it. An all-equal vector is one entry of multiplicity
// n; n <= 0 gives an array of no entries.
KnotArray &knot_array_from_vector(KnotArray &a, int n, const double *knots);
