#include "curveint/curve_pair_lists.h"

#include <memory>
#include <new>
#include <utility>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"

namespace {

// Sorts records[lo..hi] by key: the middle element is moved to the front as the pivot, the
// smaller part is sorted by recursion and the larger part by the loop, so the depth stays
// logarithmic even on sorted input.
template <typename Record, typename Key>
void quicksort(Record **records, int lo, int hi, bool descending, Key key) {
  while (lo < hi) {
    std::swap(records[lo], records[(lo + hi) / 2]);
    const double pivot = key(records[lo]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i) {
      const double k = key(records[i]);
      if (descending ? k > pivot : k < pivot) std::swap(records[++last], records[i]);
    }
    std::swap(records[lo], records[last]);
    if (last - lo < hi - last) {
      quicksort(records, lo, last - 1, descending, key);
      lo = last + 1;
    } else {
      quicksort(records, last + 1, hi, descending, key);
      hi = last - 1;
    }
  }
}

// Copies the list into a pointer array (one slot more than records, so an empty sort still has
// an array), sorts it and relinks the list in the new order.
template <typename Record, typename Key>
void sort_list(Record **list, bool descending, Key key) {
  if (list == nullptr || *list == nullptr) return;
  int count = 0;
  for (Record *r = *list; r != nullptr; r = r->next) ++count;
  std::unique_ptr<Record *[]> records(new (std::nothrow) Record *[count + 1]);
  if (records == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  int i = 0;
  for (Record *r = *list; r != nullptr; r = r->next) records[i++] = r;
  quicksort(records.get(), 0, count - 1, descending, key);
  for (i = 0; i + 1 < count; ++i) records[i]->next = records[i + 1];
  records[count - 1]->next = nullptr;
  *list = records[0];
}

}  // namespace

void intersection_list_sort(CurvePairPoint **list, int descending, int which) {
  if (which == 0)
    sort_list(list, descending != 0, [](const CurvePairPoint *r) { return r->param_a; });
  else
    sort_list(list, descending != 0, [](const CurvePairPoint *r) { return r->param_b; });
}

void intersection_list_swap_curves(CurvePairPoint **list) {
  if (list == nullptr || *list == nullptr) return;
  for (CurvePairPoint *r = *list; r != nullptr; r = r->next) std::swap(r->param_a, r->param_b);
  if ((*list)->next != nullptr) intersection_list_sort(list, 0, 0);
}

void curve_pair_list_unreverse(CurvePairPoint *list, int reversed_a, int reversed_b) {
  if (reversed_a == 0 && reversed_b == 0) return;
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) {
    if (reversed_a != 0) {
      r->param_a = -r->param_a;
      std::swap(r->relation_before, r->relation_after);
    }
    if (reversed_b != 0) r->param_b = -r->param_b;
  }
}

void curve_pair_list_print(const CurvePairPoint *list, FILE *stream, const char *title) {
  intersection_list_print(list, stream, title);
}

void csi_point_list_sort(IntersectionPoint **list) {
  sort_list(list, false, [](const IntersectionPoint *r) { return r->parameter; });
}

void csi_point_list_free(IntersectionPoint **list) {
  if (list == nullptr) return;
  lib_free_intersection_points(*list);
  *list = nullptr;
}

void csi_point_list_print(const IntersectionPoint *list, FILE *stream, const char *title) {
  if (stream == nullptr) return;
  std::fprintf(stream, "curve-surface points: %s\n", title != nullptr ? title : "");
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) {
    std::fputs("  ", stream);
    point3_debug_print(r->position, stream);
    std::fprintf(stream, " before %s after %s\n", containment_state_name(r->relation_before),
                 containment_state_name(r->relation_after));
  }
}
