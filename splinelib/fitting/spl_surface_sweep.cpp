// The surface of a profile swept along a path with a moving frame oriented by a guide curve:
// exactly placed copies of the profile skinned along the path, refined where the skin strays.

#include <cmath>

#include "splinelib/core/spl_internal.h"
#include "splinelib/fitting/spl_skin_internal.h"
#include "splinelib/core/spl_span_work.h"

namespace {

using spl_detail::Scratch;

// Most sections a sweep places before it gives up on its tolerance.
constexpr int SWEEP_MAX_SECTIONS = 1024;
// Fractions of each interval between sections where the skin is checked against the profile.
constexpr double CHECK_FRACTIONS[3] = {0.25, 0.5, 0.75};

// The frame at path parameter t: origin and axes X, Y, Z (three doubles each); false where G is
// parallel to the tangent or the path stands still.
bool sweep_frame(SplCurve *path, SplCurve *guide, double t, double frame[4][3]) {
  double d1[3], g[3], x[3], tangent[3];
  if (spl_curve_point_d1_checked(t, path, frame[0], d1) < 0) return false;
  if (spl_curve_point_checked(t, guide, g) < 0) return false;
  spl_vec_sub(g, frame[0], g, 3);
  if (spl_vec_unit_min(d1, tangent, 3, g_spl_tol_point) == 0) return false;
  spl_vec_cross3(g, tangent, x);
  if (spl_vec_unit_min(x, frame[1], 3, g_spl_tol_point) == 0) return false;
  spl_vec_sub_scaled(g, spl_vec_dot(g, frame[1], 3), frame[1], g, 3);
  if (spl_vec_unit_min(g, frame[2], 3, g_spl_tol_point) == 0) return false;
  spl_vec_cross3(frame[1], frame[2], frame[3]);
  return true;
}

// A local point (x, y, z) placed in the frame.
void place(const double frame[4][3], const double *local, double *out) {
  const double x = local[0], y = local[1], z = local[2];  // out may be local
  for (int c = 0; c < 3; ++c) out[c] = frame[0][c] + x * frame[1][c] + y * frame[2][c] + z * frame[3][c];
}

// A copy of the profile placed at path parameter t, or null where there is no frame.
SplCurve *placed_profile(SplCurve *path, SplCurve *guide, SplCurve *profile, double t) {
  double frame[4][3];
  if (!sweep_frame(path, guide, t, frame)) return nullptr;
  SplCurve *copy = spl_curve_copy(profile, nullptr, nullptr);
  const int dim = profile->dimension;
  double h[4], plain[3];
  for (SplCurveNode *n = copy->first_node; n != nullptr; n = n->next) {
    // The placement is affine, so it moves the plain control points and keeps the weights.
    spl_detail::point_to_homogeneous(copy, n->point, h);
    const double w = copy->rational != 0 ? h[dim] : 1.0;
    for (int c = 0; c < dim; ++c) plain[c] = h[c] / w;
    place(frame, plain, plain);
    if (copy->rational == -1) {
      for (int c = 0; c < dim; ++c) n->point[c] = plain[c] * w;
    } else {
      for (int c = 0; c < dim; ++c) n->point[c] = plain[c];
    }
  }
  spl_detail::chain_changed(copy);
  spl_curve_box(copy);
  return copy;
}

// The largest distance between the control points of the skin's iso-curve at path parameter t
// and those of the profile placed there: with equal weights it bounds the curves' distance.
// Negative where the comparison cannot be made.
double stray_at(SplSurface *skin, SplCurve *path, SplCurve *guide, SplCurve *profile, double t) {
  SplCurve *placed = placed_profile(path, guide, profile, t);
  if (placed == nullptr) return -1.0;
  SplCurve *iso = spl_surf_curve_at_v(t, skin, nullptr);
  double worst = -1.0;
  if (iso != nullptr && iso->degree == placed->degree && iso->span_count == placed->span_count) {
    worst = 0.0;
    const int dim = placed->dimension;
    double a[4], b[4];
    const SplCurveNode *x = iso->first_node;
    const SplCurveNode *y = placed->first_node;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
      spl_detail::point_to_homogeneous(iso, x->point, a);
      spl_detail::point_to_homogeneous(placed, y->point, b);
      const double wa = iso->rational != 0 ? a[dim] : 1.0;
      const double wb = placed->rational != 0 ? b[dim] : 1.0;
      for (int c = 0; c < dim; ++c) {
        a[c] /= wa;
        b[c] /= wb;
      }
      const double d = spl_vec_distance(a, b, dim);
      if (d > worst) worst = d;
    }
  }
  if (iso != nullptr) spl_curve_destroy(&iso);
  spl_curve_destroy(&placed);
  return worst;
}

// The sections' parameters, ascending, and their placed profiles linked by next.
class SectionSet {
 public:
  SectionSet() {
    void *block = spl_alloc(static_cast<int>(sizeof(double)) * SWEEP_MAX_SECTIONS);
    params = static_cast<double *>(block);
    block = spl_alloc(static_cast<int>(sizeof(SplCurve *)) * SWEEP_MAX_SECTIONS);
    curves_ = static_cast<SplCurve **>(block);
  }
  ~SectionSet() {
    release_curves();
    void *block = params;
    spl_free(&block, static_cast<int>(sizeof(double)) * SWEEP_MAX_SECTIONS);
    block = curves_;
    spl_free(&block, static_cast<int>(sizeof(SplCurve *)) * SWEEP_MAX_SECTIONS);
  }
  SectionSet(const SectionSet &) = delete;
  SectionSet &operator=(const SectionSet &) = delete;

  // Places every section; false where a frame cannot be made.
  bool place_all(SplCurve *path, SplCurve *guide, SplCurve *profile) {
    release_curves();
    for (int k = 0; k < count; ++k) {
      curves_[k] = placed_profile(path, guide, profile, params[k]);
      placed_ = k + 1;
      if (curves_[k] == nullptr) return false;
    }
    for (int k = 0; k < count; ++k) {
      curves_[k]->next = curves_[(k + 1) % count];
      curves_[k]->prev = curves_[(k + count - 1) % count];
    }
    return true;
  }
  SplCurve *first() const { return curves_[0]; }

  double *params;
  int count = 0;

 private:
  void release_curves() {
    for (int k = 0; k < placed_; ++k) {
      if (curves_[k] == nullptr) continue;
      curves_[k]->next = curves_[k]->prev = curves_[k];
      spl_curve_destroy(&curves_[k]);
    }
    placed_ = 0;
  }
  SplCurve **curves_;
  int placed_ = 0;
};

void report(int code, int *status) { spl_report_error(code, 1, SPL_CAT_DEGENERATE, 1, status); }

}  // namespace

SplSurface *spl_surf_sweep(SplCurve *path, SplCurve *guide, SplCurve *profile, double tolerance,
                           int *status) {
  if (path == nullptr || guide == nullptr || profile == nullptr || path->dimension != 3 ||
      guide->dimension != 3 || profile->dimension != 3 || path->end_node == nullptr ||
      !(tolerance > 0.0)) {
    report(SPL_ERR_SKIN_INPUT, status);
    return nullptr;
  }
  SectionSet sections;
  // The path's distinct knots and the middles of its spans.
  const SplCurveNode *n = path->first_node;
  for (int k = 0; k < path->span_count && n != nullptr && n->next != nullptr; ++k, n = n->next) {
    const double t0 = *n->knot, t1 = *n->next->knot;
    if (!(t1 > t0)) continue;
    if (sections.count + 3 > SWEEP_MAX_SECTIONS) {
      report(SPL_ERR_SWEEP_FIT, status);
      return nullptr;
    }
    if (sections.count == 0) sections.params[sections.count++] = t0;
    sections.params[sections.count++] = 0.5 * (t0 + t1);
    sections.params[sections.count++] = t1;
  }
  while (true) {
    if (!sections.place_all(path, guide, profile)) {
      report(SPL_ERR_SKIN_INPUT, status);
      return nullptr;
    }
    SplSurface *skin =
        spl_detail::skin_sections(sections.first(), sections.count, sections.params, 0.0, status);
    if (skin == nullptr) return nullptr;
    // Halve every interval where the skin strays; the new parameters go in ascending order.
    Scratch<64> added(sections.count);
    int add_count = 0;
    bool failed = false;
    for (int k = 0; k + 1 < sections.count && !failed; ++k) {
      const double a = sections.params[k], b = sections.params[k + 1];
      double worst = 0.0;
      for (double f : CHECK_FRACTIONS) {
        const double d = stray_at(skin, path, guide, profile, a + f * (b - a));
        if (d < 0.0) failed = true;
        if (d > worst) worst = d;
      }
      if (worst > tolerance) added[add_count++] = 0.5 * (a + b);
    }
    if (failed) {
      spl_surf_destroy(&skin);
      report(SPL_ERR_SKIN_INPUT, status);
      return nullptr;
    }
    if (add_count == 0) {
      spl_surf_swap_uv(skin);
      return skin;
    }
    spl_surf_destroy(&skin);
    if (sections.count + add_count > SWEEP_MAX_SECTIONS) {
      report(SPL_ERR_SWEEP_FIT, status);
      return nullptr;
    }
    // Merge the added parameters in from the back.
    int i = sections.count - 1, j = add_count - 1;
    for (int out = sections.count + add_count - 1; j >= 0; --out) {
      if (i >= 0 && sections.params[i] > added[j]) {
        sections.params[out] = sections.params[i--];
      } else {
        sections.params[out] = added[j--];
      }
    }
    sections.count += add_count;
  }
}
