#include "spline/surfaces/spline_surface_spans.h"

#include "runtime/values/interval.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// Walks the distinct knot values of one direction from the range start to the range end; f
// (low, high) is called for every span of positive length until it answers false. The knots run
// along the first row (u) or column (v) of the net from the first corner.
template <typename F>
void for_each_span(const SplineSurfaceData *data, bool along_u, F f) {
  if (data == nullptr || data->surface == nullptr || data->surface->first_corner == nullptr) return;
  const SplSurface *s = data->surface;
  const double end = along_u ? *s->last_corner->u_knot : *s->last_corner->v_knot;
  const SplNetNode *n = s->first_corner;
  double low = along_u ? *n->u_knot : *n->v_knot;
  for (n = along_u ? n->next_u : n->next_v; n != nullptr && low < end; n = along_u ? n->next_u : n->next_v) {
    const double *k = along_u ? n->u_knot : n->v_knot;
    if (k == nullptr) break;
    const double high = *k < end ? *k : end;
    if (!(high > low)) continue;
    if (!f(low, high)) return;
    low = high;
  }
}

int span_count(const SplineSurfaceData *data, bool along_u) {
  int count = 0;
  for_each_span(data, along_u, [&](double, double) {
    ++count;
    return true;
  });
  return count;
}

Interval &span(Interval &out, int index, const SplineSurfaceData *data, bool along_u) {
  out = Interval();
  if (index < 0) return out;
  int k = 0;
  for_each_span(data, along_u, [&](double low, double high) {
    if (k++ < index) return true;
    out = Interval(low, high);
    return false;
  });
  return out;
}

}  // namespace

int spline_surface_span_count_u(const SplineSurfaceData *data) { return span_count(data, true); }
int spline_surface_span_count_v(const SplineSurfaceData *data) { return span_count(data, false); }

Interval &spline_surface_span_u(Interval &out, int index, const SplineSurfaceData *data) {
  return span(out, index, data, true);
}

Interval &spline_surface_span_v(Interval &out, int index, const SplineSurfaceData *data) {
  return span(out, index, data, false);
}
