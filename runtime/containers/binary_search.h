#pragma once
// Binary search over elements kept in ascending order and reached by index.

// Looks for probe among the count elements element_at (i) gives, ordered by compare (probe,
// element): negative when probe goes before the element, 0 when equal. 1 when found, with
// *position its index; else 0, with *position the index where probe would go. position may be null.
template <class Compare, class ElementAt>
int binary_search_index(const void *probe, int count, Compare compare, ElementAt element_at, int *position) {
  int lo = 0;
  int hi = count - 1;
  while (hi >= lo) {
    const int mid = (lo + hi) / 2;
    const int r = compare(probe, element_at(mid));
    if (r < 0) {
      hi = mid - 1;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      if (position != nullptr) *position = mid;
      return 1;
    }
  }
  if (position != nullptr) *position = lo;
  return 0;
}
