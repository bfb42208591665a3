/*
 * Bounds an n-sided patch with an axis-aligned box. For each axis the patch's height along it is
 * searched, as a function of the two parameters, for stationary values; these heights and the
 * boxes of the sides are united. The search object keeps the current direction, which start_along
 * must set before point_at uses it.
 */
#include "pointeval/patch/nsided_patch_search.h"

#include <vector>

#include "pointeval/patch/nsided_patch.h"
#include "runtime/values/box3.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/surfaces/spline_surface_data.h"

NSidedPatchSearch::NSidedPatchSearch(const NSidedPatch *searched, const ParamBox *square)
    : patch(searched), box(*square) {}

// Dotting the position and its derivatives with the direction gives the height's value, gradient
// and second derivatives at uv. The result lives in a member that the next call overwrites.
Conic2 *NSidedPatchSearch::point_at(const Param2 &uv) {
  Point3 p;
  Vector3 first[2], second[3];
  patch->evaluate(&uv, &p, first, second);
  const Vector3 d = direction;
  conic.set(point3_dot_vec(p, d), vec3_dot(first[0], d), vec3_dot(first[1], d),
            vec3_dot(second[0], d), vec3_dot(second[1], d), vec3_dot(second[2], d), uv);
  return &conic;
}

Conic2 *NSidedPatchSearch::start_along(const UnitVector3 &along, const Param2 &start) {
  direction = along;
  return point_at(start);
}

Box3 *NSidedPatch::box(Box3 *out) const {
  if (sides_complete() == 0) raise_error(MSG_PATCH_EVALUATION_FAILED);
  side_params();
  const ParamBox square(Param2(g_patch_search_square_low, g_patch_search_square_low),
                        Param2(g_patch_search_square_high, g_patch_search_square_high));
  NSidedPatchSearch search(this, &square);
  // A search from one start finds one stationary height, and a patch may have several (a dip at
  // the centre below a ring of tops): it starts from the centre, every corner and every side's
  // midpoint, and the box holds every height found.
  std::vector<Param2> starts(1, Param2(0.0, 0.0));
  for (int i = 0; i < n_sides; ++i) {
    // A side starts where the previous one ends; with 5 sides, i = 0 takes the end of side 4.
    const Param2 a = side_end_point((i + n_sides - 1) % n_sides), b = side_end_point(i);
    starts.push_back(b);
    starts.emplace_back(0.5 * (a.u + b.u), 0.5 * (a.v + b.v));
  }
  *out = Box3(sides[0]->end_point);
  const UnitVector3 axes[3] = {UnitVector3(1, 0, 0), UnitVector3(0, 1, 0), UnitVector3(0, 0, 1)};
  for (int k = 0; k < 3; ++k)
    for (const Param2 &start : starts) {
      const Conic2 *found = search.find_singular_point(search.start_along(axes[k], start), &square);
      if (found == nullptr) continue;
      Point3 extreme = sides[0]->end_point;
      // The other two coordinates stay those of a point already in the box, so the union grows
      // along axis k only: (1, 2, 3) with height 7 on z adds (1, 2, 7).
      double *coordinate[3] = {&extreme.x, &extreme.y, &extreme.z};
      *coordinate[k] = found->c0;
      out->unite(Box3(extreme));
    }
  // The height can peak on the boundary without being stationary there, so the sides are added
  // separately.
  for (int i = 0; i < n_sides; ++i) {
    Box3 side_box;
    out->unite(*sides[i]->box(&side_box));
  }
  // This cut comes last, since a later union could grow the box past the spline's again.
  if (spline != nullptr) {
    Box3 spline_box;
    SplineSurfaceData::box(spline_box, spline);
    out->intersect_in_place(&spline_box);
  }
  return out;
}
