// The point lists and parameter-value lists that the surface constructors hand to the library.

#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr int DIMENSION = 3;

// Copies of count triples (points or vectors) as one list.
template <class Triple>
SplPointList *list_of_triples(int count, const Triple values[]) {
  SplPointList *list = spl_plist_create(nullptr, nullptr, count > 0 ? count : 0, DIMENSION);
  SplPointNode *n = list->head;
  for (int i = 0; i < count && n != nullptr; ++i, n = n->next) {
    n->point[0] = values[i].x;
    n->point[1] = values[i].y;
    n->point[2] = values[i].z;
  }
  return list;
}

}  // namespace

SplPointList *point_list_from_points(int count, const Point3 points[]) {
  return list_of_triples(count, points);
}

SplPointList *point_list_from_vectors(int count, const Vector3 vectors[]) {
  return list_of_triples(count, vectors);
}

void param_value_list_fill(SplListItem *nodes, double a, double b, int count) {
  if (nodes == nullptr) return;
  // Linked and emptied first: an allocation that unwinds leaves a list the free step can take.
  for (int k = 0; k < count; ++k) {
    nodes[k].next = k + 1 < count ? &nodes[k + 1] : nullptr;
    nodes[k].link = k > 0 ? &nodes[k - 1] : nullptr;
    nodes[k].data = nullptr;
  }
  for (int k = 0; k < count; ++k) {
    // One node is the start value alone: there is no step to take.
    const double value = count > 1 ? a + k * (b - a) / (count - 1) : a;
    double *block = spl_alloc_doubles(1);
    block[0] = value;
    nodes[k].data = block;
  }
}

void param_value_list_free(SplListItem *nodes, int count) {
  if (nodes == nullptr) return;
  for (int k = 0; k < count; ++k) {
    auto *block = static_cast<double *>(nodes[k].data);
    spl_free_doubles(&block, 1);
    nodes[k].data = nullptr;
  }
  void *array = nodes;
  spl_free(&array, static_cast<int>(sizeof(SplListItem)) * (count > 0 ? count : 0));
}
