/*
 * Keeps shared, counted handles on a spline surface and converts between that surface and nets of
 * control points with flat knots. Handles on one surface share two heap cells, one counting them
 * and one telling whether the surface belongs to somebody else; release reads both to decide what
 * to free. Degrees and counts are cached in each handle, so code that changes the surface must
 * refresh them, as split does after inserting knots. Splitting reads a copy's net and knots back
 * out, cuts both at the breaks and builds each strip through from_net.
 */
#include "operations/loft/spline_surface_ref.h"
#include "operations/loft/loft_trace.h"

#include <cmath>
#include <new>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

void surface_ref_init_element(void *slot) { new (slot) SplineSurfaceRef(); }
void surface_ref_destroy_element(void *element) { static_cast<SplineSurfaceRef *>(element)->release(); }
// share releases what the target held, so the target slot must already hold a constructed handle.
void surface_ref_copy_element(void *target, const void *source) {
  static_cast<SplineSurfaceRef *>(target)->share(*static_cast<const SplineSurfaceRef *>(source));
}

constexpr ElementOps SURFACE_REF_OPS = {surface_ref_init_element, surface_ref_destroy_element,
                                        surface_ref_copy_element};

GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

// The clamped knot vector of a flat knot array of n entries: each value repeated by its
// multiplicity up to n, then the first and last value once more.
std::vector<double> clamped_vector(KnotArray &knots, int n) {
  std::vector<double> flat;
  for (int i = 0; i < knots.count() && static_cast<int>(flat.size()) < n; ++i)
    for (int m = 0; m < *knots.multiplicity(i) && static_cast<int>(flat.size()) < n; ++m)
      flat.push_back(*knots.value(i));
  if (flat.empty()) return flat;
  flat.insert(flat.begin(), flat.front());
  flat.push_back(flat.back());
  return flat;
}

}  // namespace

constinit ElementType g_spline_surface_ref_type = {static_cast<int>(sizeof(SplineSurfaceRef)), -1,
                                                   &SURFACE_REF_OPS, ARRAY_CHUNK_ELEMENTS};

// The last handle frees both cells, and the surface too unless the handed-out cell is set; other
// handles only lower the count. Clearing the fields afterwards makes a second call do nothing.
void SplineSurfaceRef::release() {
  if (use_cell != nullptr) {
    if (*use_cell == 1) {
      if (*handed_out_cell == 0) SplineSurfaceData::destroy(&data_);
      delete use_cell;
      delete handed_out_cell;
    } else {
      --*use_cell;
    }
  }
  data_ = nullptr;
  use_cell = nullptr;
  handed_out_cell = nullptr;
  count_u_ = count_v_ = degree_u_ = degree_v_ = rational_ = 0;
}

SplineSurfaceRef &SplineSurfaceRef::share(const SplineSurfaceRef &src) {
  // Without this test, release would clear the very fields that are copied next.
  if (&src == this) return *this;
  loft_trace(LOFT_TRACE_STEPS, "surface reference: shared");
  if (src.use_cell != nullptr) ++*src.use_cell;
  release();
  data_ = src.data_;
  use_cell = src.use_cell;
  handed_out_cell = src.handed_out_cell;
  count_u_ = src.count_u_;
  count_v_ = src.count_v_;
  degree_u_ = src.degree_u_;
  degree_v_ = src.degree_v_;
  rational_ = src.rational_;
  return *this;
}

// The net is checked before the surface is created, so a refused one leaves an empty handle and
// nothing to free. Positions and weights travel in separate arrays, point j of row i at i * points
// + j.
bool SplineSurfaceRef::from_net(SplineNetInit &record) {
  release();
  loft_trace(LOFT_TRACE_STEPS, "surface reference: from a net, degrees %d x %d", record.degree_u, record.degree_v);
  const int rows = record.rows.count();
  const int points = rows > 0 ? row_at(record.rows, 0)->count() : 0;
  if (rows < 2 || points < 2) return false;
  std::vector<Point3> positions(static_cast<size_t>(rows) * points);
  std::vector<double> weights(record.rational ? positions.size() : 0);
  for (int i = 0; i < rows; ++i) {
    GenericArray &row = *row_at(record.rows, i);
    if (row.count() != points) return false;
    for (int j = 0; j < points; ++j) {
      const HomogeneousPoint &p = *homogeneous_array_point(row, j);
      p.cartesian(positions[static_cast<size_t>(i) * points + j]);
      if (record.rational) weights[static_cast<size_t>(i) * points + j] = p.weight();
    }
  }
  // A direction with n points and degree d has n + d - 1 flat knots and n + d + 1 clamped ones: 6
  // and 8 for a cubic with 4 points. A shorter knot array fails the size test below.
  std::vector<double> u = clamped_vector(record.u_knots, rows + record.degree_u - 1);
  std::vector<double> v = clamped_vector(record.v_knots, points + record.degree_v - 1);
  if (static_cast<int>(u.size()) != rows + record.degree_u + 1 ||
      static_cast<int>(v.size()) != points + record.degree_v + 1)
    return false;
  SplineSurfaceData *surface = SplineSurfaceData::from_arrays(
      record.degree_u, record.rational, record.periodic_u ? 2 : -1, nullptr, rows, record.degree_v,
      record.rational, record.periodic_v ? 2 : -1, nullptr, points, positions.data(),
      record.rational ? weights.data() : nullptr, g_resolution, static_cast<int>(u.size()), u.data(),
      static_cast<int>(v.size()), v.data(), g_direction_tolerance);
  if (surface == nullptr) return false;
  data_ = surface;
  use_cell = new int(1);
  handed_out_cell = new int(0);
  degree_u_ = record.degree_u;
  degree_v_ = record.degree_v;
  rational_ = record.rational ? 1 : 0;
  count_u_ = SplineSurfaceData::u_point_count(surface);
  count_v_ = SplineSurfaceData::v_point_count(surface);
  return true;
}

// The handed-out cell starts at 1, so no handle on this surface will destroy it and the caller
// keeps that duty. A null surface leaves the handle empty.
SplineSurfaceRef &SplineSurfaceRef::wrap(SplineSurfaceData *surface) {
  release();
  loft_trace(LOFT_TRACE_STEPS, "surface reference: wraps a surface");
  if (surface == nullptr) return *this;
  data_ = surface;
  use_cell = new int(1);
  handed_out_cell = new int(1);
  degree_u_ = SplineSurfaceData::degree_u(surface);
  degree_v_ = SplineSurfaceData::degree_v(surface);
  count_u_ = SplineSurfaceData::u_point_count(surface);
  count_v_ = SplineSurfaceData::v_point_count(surface);
  rational_ = SplineSurfaceData::rational_u(surface) || SplineSurfaceData::rational_v(surface) ? 1 : 0;
  return *this;
}

// The copy gets cells of its own and starts out owned by its handles, even when the source was
// only borrowed. Releasing out first cannot free a surface both share, since this handle still
// counts.
SplineSurfaceRef &SplineSurfaceRef::deep_copy(SplineSurfaceRef &out) const {
  if (&out == this) return out;
  out.release();
  loft_trace(LOFT_TRACE_STEPS, "surface reference: deep copy");
  if (data_ == nullptr) return out;
  out.data_ = SplineSurfaceData::copy(data_);
  out.use_cell = new int(1);
  out.handed_out_cell = new int(0);
  out.count_u_ = count_u_;
  out.count_v_ = count_v_;
  out.degree_u_ = degree_u_;
  out.degree_v_ = degree_v_;
  out.rational_ = rational_;
  return out;
}

// The mark sits in the shared cell, so it binds every handle on the surface: from here on the
// caller must destroy it. The handle stays usable for reading while the surface lives.
SplineSurfaceData *SplineSurfaceRef::take_data() {
  if (handed_out_cell != nullptr) *handed_out_cell = 1;
  return data_;
}

double SplineSurfaceRef::knot_u(int i) const {
  loft_trace(LOFT_TRACE_STEPS, "surface reference: u knot %d", i);
  // Flat index degree - 1, the start of the parameter range, maps to library index 0; with degree
  // 3, flat 0 becomes -2. The other argument is flat index 0 of v, shifted the same way.
  return SplineSurfaceData::u_knot_at(data_, i - degree_u_ + 1, 1 - degree_v_);
}

double SplineSurfaceRef::knot_v(int j) const {
  loft_trace(LOFT_TRACE_STEPS, "surface reference: v knot %d", j);
  return SplineSurfaceData::v_knot_at(data_, 1 - degree_u_, j - degree_v_ + 1);
}

KnotArray &SplineSurfaceRef::knots_u(KnotArray &out) const {
  out = KnotArray(5, 0);
  for (int i = 0; i <= degree_u_ + count_u_ - 2; ++i) out.add_knot(knot_u(i));
  return out;
}

KnotArray &SplineSurfaceRef::knots_v(KnotArray &out) const {
  out = KnotArray(5, 0);
  for (int j = 0; j <= degree_v_ + count_v_ - 2; ++j) out.add_knot(knot_v(j));
  return out;
}

HomogeneousPoint SplineSurfaceRef::control_point(int i, int j) const {
  Point3 p;
  double w = 1.0;
  int rational = 0, dimension = 3;
  SplineSurfaceData::control_point(data_, i, j, &p, &w, &rational, &dimension);
  // A plain surface passes 0.0 in place of the weight, as point_at does.
  return HomogeneousPoint(p, rational_ ? w : 0.0);
}

GenericArray &SplineSurfaceRef::control_net(GenericArray &out) const {
  out = GenericArray(count_u_, &g_generic_array_type, 0);
  for (int i = 0; i < count_u_; ++i) {
    GenericArray row;
    homogeneous_point_array(row, count_v_, count_v_);
    for (int j = 0; j < count_v_; ++j) *homogeneous_array_point(row, j) = control_point(i, j);
    out.append(&row);
  }
  return out;
}

GenericArray &SplineSurfaceRef::corner_params(GenericArray &out) const {
  // The range runs from flat index degree - 1 to count - 1: for a cubic with 4 points and flat
  // knots 0 0 0 1 1 1 these are indices 2 and 3, values 0 and 1.
  const double u0 = knot_u(degree_u_ - 1), u1 = knot_u(count_u_ - 1);
  const double v0 = knot_v(degree_v_ - 1), v1 = knot_v(count_v_ - 1);
  homogeneous_point_array(out, 4, 4);
  // Corner k and the next one bound side k in the numbering of side_is_degenerate; corners 3 and 0
  // bound side 3.
  const double corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int k = 0; k < 4; ++k)
    *homogeneous_array_point(out, k) = HomogeneousPoint(2, {corners[k][0], corners[k][1]});
  return out;
}

HomogeneousPoint SplineSurfaceRef::point_at(const HomogeneousPoint &uv) const {
  if (trace_spline_definitions.at(LOFT_TRACE_DETAIL)) SplineSurfaceData::debug_print(data_, "surface reference", g_debug_file);
  Point3 p;
  SplineSurfaceData::point_at(p, Param2(uv.x(), uv.y()), data_);
  return HomogeneousPoint(p, 0.0);
}

GenericArray &SplineSurfaceRef::split_u(GenericArray &out, KnotArray *breaks) const {
  return split(out, breaks, 0);
}

GenericArray &SplineSurfaceRef::split_v(GenericArray &out, KnotArray *breaks) const {
  return split(out, breaks, 1);
}

GenericArray &SplineSurfaceRef::split(GenericArray &out, KnotArray *breaks, int in_v) const {
  out = GenericArray(4, &g_spline_surface_ref_type, 0);
  const int clamped = in_v ? SplineSurfaceData::v_clamped(data_) : SplineSurfaceData::u_clamped(data_);
  // Two breaks or fewer mark no inner cut, and an unclamped surface is not cut either; the result
  // is then one handle sharing this surface.
  if (breaks == nullptr || breaks->count() <= 2 || !clamped) {
    out.append(this);
    return out;
  }
  const int degree = in_v ? degree_v_ : degree_u_;
  // A break inside the range must be a knot of full multiplicity, or the strip ends would not
  // fall on rows of the net: raise it in a copy first.
  SplineSurfaceRef work;
  deep_copy(work);
  {
    KnotArray k;
    in_v ? work.knots_v(k) : work.knots_u(k);
    const double start = *k.value(0), end = *k.value(k.count() - 1);
    for (int b = 1; b + 1 < breaks->count(); ++b) {
      const double t = *breaks->value(b);
      // The ends are already at full multiplicity in a clamped surface, so breaks at or beyond
      // them need no insertion.
      if (t <= start + g_resolution || t >= end - g_resolution) continue;
      // The library raises a knot to the given multiplicity; re-read it, at most degree rounds.
      for (int round = 0; round < degree; ++round) {
        int have = 0;
        for (int i = 0; i < k.count(); ++i)
          if (std::abs(*k.value(i) - t) <= g_resolution) have = *k.multiplicity(i);
        if (have >= degree) break;
        SplineSurfaceData::insert_knot(t, degree, work.data_, in_v, g_resolution);
        work.count_u_ = SplineSurfaceData::u_point_count(work.data_);
        work.count_v_ = SplineSurfaceData::v_point_count(work.data_);
        in_v ? work.knots_v(k) : work.knots_u(k);
      }
    }
  }
  GenericArray net;
  work.control_net(net);
  KnotArray k, across;
  if (in_v) {
    work.knots_v(k);
    work.knots_u(across);
  } else {
    work.knots_u(k);
    work.knots_v(across);
  }
  // s is the distinct knot where the current strip starts and r its first net row. The first
  // break's value is never read, and each search starts after s, so the breaks must rise strictly
  // from the start of the range.
  int s = 0, r = 0;
  for (int m = 0; m + 1 < breaks->count(); ++m) {
    int t = k.count() - 1;
    for (int i = s + 1; i < k.count(); ++i)
      if (std::abs(*k.value(i) - *breaks->value(m + 1)) <= g_resolution) {
        t = i;
        break;
      }
    KnotArray strip_knots(5, 0);
    int total = 0;
    for (int i = s; i <= t; ++i) {
      strip_knots.append(*k.value(i), *k.multiplicity(i));
      total += *k.multiplicity(i);
    }
    // This inverts the flat knot count. A cubic with 0, 1 and 2 each three times has 7 rows; its
    // first strip has 6 knots, hence 4 rows.
    const int count = total + 1 - degree;
    GenericArray rows(in_v ? work.count_u_ : count, &g_generic_array_type, 0);
    if (in_v) {
      for (int i = 0; i < work.count_u_; ++i) {
        GenericArray row;
        homogeneous_point_array(row, count, count);
        for (int j = 0; j < count; ++j) *homogeneous_array_point(row, j) = *homogeneous_array_point(*row_at(net, i), r + j);
        rows.append(&row);
      }
    } else {
      for (int i = 0; i < count; ++i) {
        GenericArray row;
        row_at(net, r + i)->unshare(row);
        rows.append(&row);
      }
    }
    SplineNetInit record{degree_u_, degree_v_, rational_, rows, in_v ? across : strip_knots,
                         in_v ? strip_knots : across, 0, 0};
    SplineSurfaceRef strip;
    strip.from_net(record);
    out.append(&strip);
    s = t;
    // Neighbouring strips share the row on their common break: 4 rows from row 0 are followed by a
    // strip from row 3.
    r += count - 1;
  }
  return out;
}
