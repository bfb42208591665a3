/*
 * Stores a spline's knot vector as distinct ascending values with multiplicities and answers
 * questions about flat positions by summing those multiplicities. Building from a plain vector
 * merges close knots relative to its span, while later searches, insertions and merges go through
 * the inherited sorted search and treat values within g_resolution as one knot. The position a
 * failed search returns is where the new entry goes, which keeps the order. Flat lists and
 * differences are expanded on demand into new arrays of doubles.
 */
#include "runtime/containers/knot_array.h"

#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

constinit ElementType g_knot_type = {static_cast<int>(sizeof(KnotEntry)), -1, nullptr,
                                     ARRAY_CHUNK_ELEMENTS};

namespace {

GenericArray new_double_array(int n) {
  return GenericArray(n, static_cast<int>(sizeof(double)), n, nullptr, nullptr, nullptr);
}

}  // namespace

int knot_compare(const void *probe, const void *entry) {
  const double p = static_cast<const KnotEntry *>(probe)->value;
  const double e = static_cast<const KnotEntry *>(entry)->value;
  if (approx_equal(p, e, g_resolution)) return 0;
  return p >= e ? 1 : -1;
}

KnotArray::KnotArray(int capacity, int count_) : SortedArray(capacity, knot_compare, &g_knot_type, count_) {}

// Two passes: the first counts the entries so the array is made at its final size, the second
// fills it. Both must apply the same test against the first value of the current entry, or the
// count and the fill disagree. Comparing with that first value, not the previous knot, stops a run
// of tiny steps from drifting into one entry. For 0 0 0 1 2 2 2 the entries are 3 x 0, 1 x 1, 3 x
// 2.
KnotArray &knot_array_from_vector(KnotArray &a, int n, const double *knots) {
  a.release();
  if (n <= 0) {
    a = KnotArray(0, 0);
    return a;
  }
  // An all-equal vector has no span to be relative to: compare absolutely then.
  double span = knots[n - 1] - knots[0];
  if (span == 0.0) span = 1.0;
  int entries = 1;
  double entry_first = knots[0];
  for (int k = 1; k < n; ++k) {
    if (!approx_equal((entry_first - knots[k]) / span, 0.0, KNOT_MERGE_TOLERANCE)) {
      ++entries;
      entry_first = knots[k];
    }
  }
  a = KnotArray(entries, entries);
  int current = 0;
  *a.multiplicity(0) = 1;
  *a.value(0) = knots[0];
  for (int k = 1; k < n; ++k) {
    if (approx_equal((*a.value(current) - knots[k]) / span, 0.0, KNOT_MERGE_TOLERANCE)) {
      ++*a.multiplicity(current);
    } else {
      ++current;
      *a.multiplicity(current) = 1;
      *a.value(current) = knots[k];
    }
  }
  return a;
}

// Uses up k entry by entry: with multiplicities 3, 1, 3 and k = 3, k becomes 0, then -1, so entry
// 1 holds it. A k past the end gives 0.
double KnotArray::value_at_flat(int k) {
  const int n = count();
  for (int i = 0; i < n; ++i) {
    k -= *multiplicity(i);
    if (k < 0) return *value(i);
  }
  return 0.0;
}

int KnotArray::find(double x, int *position) {
  // The multiplicity of a probe is irrelevant, since knot_compare reads just the value.
  const KnotEntry probe = {0, x};
  return SortedArray::find(&probe, position);
}

KnotArray &KnotArray::append(double x, int m) {
  const KnotEntry e = {m, x};
  insert(&e);
  return *this;
}

KnotArray &KnotArray::add_knot(double x) {
  if (!has_storage()) return *this;
  int position = 0;
  if (find(x, &position)) {
    ++*multiplicity(position);
  } else {
    const KnotEntry e = {1, x};
    insert_at(&e, position);
  }
  return *this;
}

int KnotArray::total_count() {
  int total = 0;
  const int n = count();
  for (int i = 0; i < n; ++i) total += *multiplicity(i);
  return total;
}

// Counting starts at the last copy of entry i. With multiplicities 3, 1, 3, i = 0 and d = 2 start
// at flat position 2 and reach position 4, in entry 2.
double KnotArray::value_at_offset(int i, int d) {
  const int n = count();
  if (i < 0 || i >= n) return 0.0;
  if (d > 0) {
    while (d > 0) {
      if (i == n - 1) return 0.0;
      ++i;
      d -= *multiplicity(i);
    }
  } else if (d < 0) {
    // Zero must continue the loop: an entry of multiplicity m has just m - 1 copies before its
    // last. From entry 2 above, d = -2 stays in entry 2 and d = -3 reaches entry 1.
    while (d <= 0) {
      if (i < 0) return 0.0;
      d += *multiplicity(i);
      --i;
    }
    ++i;
  }
  return *value(i);
}

int KnotArray::index_of_knot(int k, int *position) {
  const int n = count();
  int flat_last = -1;
  for (int i = 0; i < n; ++i) {
    flat_last += *multiplicity(i);
    if (k <= flat_last && k >= 0) {
      // Zero or negative, because the entry's flat position is that of its last copy.
      if (position != nullptr) *position = k - flat_last;
      return i;
    }
  }
  if (position != nullptr) *position = 0;
  return -1;
}

int KnotArray::index_at_count(int n) {
  if (n <= 0) return -1;
  const int entries = count();
  int sum = 0;
  for (int i = 0; i < entries; ++i) {
    sum += *multiplicity(i);
    if (sum >= n) return i;
  }
  return entries;
}

int KnotArray::index_at_count_from_end(int n) {
  const int entries = count();
  if (n <= 0) return entries;
  int sum = 0;
  for (int i = entries - 1; i >= 0; --i) {
    sum += *multiplicity(i);
    if (sum >= n) return i;
  }
  return -1;
}

// Reversing first leaves the values descending, and the sign change makes them ascend again: 0, 1,
// 3 becomes -3, -1, 0. No search may run between the two steps.
KnotArray &KnotArray::negate() {
  reverse();
  const int n = count();
  for (int i = 0; i < n; ++i) *value(i) = -*value(i);
  return *this;
}

int KnotArray::merge(KnotArray &b) {
  const int n = b.count();
  for (int j = 0; j < n; ++j) {
    const KnotEntry e = *b.entry(j);
    int position = 0;
    if (SortedArray::find(&e, &position)) {
      int *m = multiplicity(position);
      *m = max_int(*m, e.multiplicity);
    } else {
      insert_at(&e, position);
    }
  }
  return n;
}

// For order 4 and multiplicities 4, 1, 4, the range runs from entry 0 to entry 2. Knots outside
// the range are moved by the same linear map.
KnotArray &KnotArray::map_range(int n, double lo, double hi) {
  const int entries = count();
  const int first = index_at_count(n);
  const int last = index_at_count_from_end(n);
  if (first < 0 || first >= entries || last < 0 || last >= entries) return *this;
  const double p = *value(first);
  const double q = *value(last);
  if (q == p) return *this;  // an empty range maps nothing
  const double factor = (hi - lo) / (q - p);
  for (int i = 0; i < entries; ++i) *value(i) = lo + (*value(i) - p) * factor;
  return *this;
}

::GenericArray &KnotArray::flat_values(::GenericArray &out) {
  const int total = total_count();
  out = new_double_array(total);
  const int n = count();
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const double x = *value(i);
    for (int c = 0; c < *multiplicity(i); ++c) *static_cast<double *>(out.get(k++)) = x;
  }
  return out;
}

::GenericArray &KnotArray::differences(::GenericArray &out) {
  const int total = total_count();
  ::GenericArray flat;
  flat_values(flat);
  // Knots 0 0 1 3 give 0 0 1 2 0. Without knots the array has one element, and both end writes
  // fall on it.
  out = new_double_array(total + 1);
  *static_cast<double *>(out.get(0)) = 0.0;
  *static_cast<double *>(out.get(total)) = 0.0;
  for (int j = 1; j < total; ++j)
    *static_cast<double *>(out.get(j)) =
        *static_cast<double *>(flat.get(j)) - *static_cast<double *>(flat.get(j - 1));
  return out;
}

std::ostream &KnotArray::print(std::ostream &stream) {
  const int n = count();
  for (int i = 0; i < n; ++i) stream << *multiplicity(i) << " x " << *value(i) << "; ";
  stream << "(end of knots)" << std::endl;
  return stream;
}
