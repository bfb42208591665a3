#include "surfint/general/spline_surface_marcher.h"

#include <algorithm>
#include <cmath>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/marching/surface_pair_march_problem.h"

namespace {

FILE *pair_trace_stream(unsigned level) {
  return trace_surface_intersection.at(level) ? g_debug_file : nullptr;
}

// Kind 10 is the spline kind, but a surface of it need not be the kernel's spline definition.
SplineSurfaceDef *as_spline(SurfaceDef *surface) { return dynamic_cast<SplineSurfaceDef *>(surface); }

// Hands a patch that is not cut to the halves: to the first child with its box, a clone with a
// copy of the box to the second (to the second itself without a first child).
void share_patch(SurfaceMarcher *first, SurfaceMarcher *second, int side, SurfaceDef *patch, Box3 *box) {
  if (first != nullptr) {
    if (second != nullptr) {
      second->sides[side].patch = patch->clone();
      second->sides[side].patch_box = box != nullptr ? new Box3(*box) : nullptr;
    }
    first->sides[side].patch = patch;
    first->sides[side].patch_box = box;
  } else if (second != nullptr) {
    second->sides[side].patch = patch;
    second->sides[side].patch_box = box;
  } else {
    delete patch;
    delete box;
  }
}

// A new box around the surface.
Box3 *box_of(const SurfaceDef *surface) {
  Box3 *box = new Box3;
  surface->box_within(box, nullptr, nullptr);
  return box;
}

// Gives the child the patch with a new box of it; without a child the patch is deleted.
void give_piece(SurfaceMarcher *child, int side, SurfaceDef *piece) {
  if (child == nullptr) {
    delete piece;
    return;
  }
  child->sides[side].patch = piece;
  child->sides[side].patch_box = piece != nullptr ? box_of(piece) : nullptr;
}

void trace_child(const SurfaceMarcher *child, int index) {
  if (FILE *out = pair_trace_stream(30)) std::fprintf(out, "  child %d %s\n", index, child != nullptr ? "made" : "absent");
  FILE *out = pair_trace_stream(35);
  if (out == nullptr || child == nullptr) return;
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    if (child->sides[s].patch != nullptr)
      child->sides[s].patch->debug_print(s == 0 ? "  patch A" : "  patch B", out);
    else
      std::fprintf(out, "  no patch on side %d\n", s);
  }
}

// The normal cone of a spline patch: the first (quick) cone, and the refined one where the
// first is within the angle.
NormalCone spline_cone(const SplineSurfaceDef *surface, double theta) {
  NormalCone cone;
  SplineSurfaceData::normal_cone(surface->spline(), 1, &cone.axis, &cone.half_angle, &cone.split_direction);
  if (cone.half_angle <= theta)
    SplineSurfaceData::normal_cone(surface->spline(), 0, &cone.axis, &cone.half_angle, &cone.split_direction);
  return cone;
}

// False when the surface's box within the patch box is empty: it cannot meet the patch there.
bool reaches(const SurfaceDef *surface, const Box3 *patch_box) {
  if (surface == nullptr || patch_box == nullptr) return true;
  Box3 within;
  surface->box_within(&within, patch_box, nullptr);
  return !(within.x.is_empty() || within.y.is_empty() || within.z.is_empty());
}

double mid(const Interval &range) { return 0.5 * (range.low + range.high); }

// The split start of side i of the marcher's box: by the cone's split hint, the middle of the box
// (a seed, cut through in both directions) or a point on the box's low or high edge across the
// hinted direction unless that edge is a marked boundary (cut once).
MarchPoint *split_start(SurfaceMarcher *m, int i, const SplineSurfaceDef *surface, int hint) {
  const ParamBox &box = m->sides[i].box;
  const SplineSurfaceData *data = surface->spline();
  Param2 uv(mid(box.u), mid(box.v));
  int kind = i == 0 ? SSI_START_ON_A : SSI_START_ON_B;
  if (hint == 1) {
    if (SplineSurfaceData::v_end_flag(box.v.low, data) == 0)
      uv.v = box.v.low;
    else if (SplineSurfaceData::v_end_flag(box.v.high, data) == 0)
      uv.v = box.v.high;
  } else if (hint == 2) {
    if (SplineSurfaceData::u_end_flag(box.u.low, data) == 0)
      uv.u = box.u.low;
    else if (SplineSurfaceData::u_end_flag(box.u.high, data) == 0)
      uv.u = box.u.high;
  } else {
    kind = i == 0 ? SSI_START_SEED_A : SSI_START_SEED_B;
  }
  Point3 P;
  surface->point_at_param(&P, &uv);
  if (FILE *out = pair_trace_stream(20)) std::fprintf(out, "split start on side %d\n", i);
  if (FILE *out = pair_trace_stream(30)) {
    point3_debug_print(P, out);
    std::fprintf(out, " at (%g, %g), kind %d\n", uv.u, uv.v, kind);
  }
  MarchCurvePoint *item = m->add_start_point(&P, &uv, &uv, kind);
  if (item == nullptr || item->branches == nullptr) return nullptr;
  MarchPoint *b = item->branches;
  do {
    m->push_point(b);
    b = b->next_branch;
  } while (b != item->branches);
  return item->branches;
}

}  // namespace

SplineSurfaceMarcher::SplineSurfaceMarcher(MarchProblem *problem_) : SurfaceMarcher(problem_) {
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    const MarchSide &side = problem->sides[s];
    // Only the kernel's spline definition can be split and boxed along with the cuts.
    if (!side.present() || dynamic_cast<const SplineSurfaceDef *>(side.surface) == nullptr) continue;
    sides[s].patch = surface_def_clone(side.surface);
    sides[s].patch_box = box_of(sides[s].patch);
  }
}

SplineSurfaceMarcher::SplineSurfaceMarcher(SplineSurfaceMarcher *parent_) : SurfaceMarcher(parent_) {}

void SplineSurfaceMarcher::split(int direction, double value) {
  if (FILE *out = pair_trace_stream(30)) std::fprintf(out, "spline marcher split %d at %g\n", direction, value);
  for (SurfaceMarcher *&child : children)
    if (child == nullptr) child = new SplineSurfaceMarcher(this);
  SurfaceMarcher::split(direction, value);
  const int s = direction / 2, o = 1 - s;
  const bool in_u = direction % 2 == 0;
  SurfaceMarcher *first = children[0], *second = children[1];

  if (SplineSurfaceDef *copy = as_spline(sides[s].patch)) {
    sides[s].patch = nullptr;
    delete sides[s].patch_box;
    sides[s].patch_box = nullptr;
    if ((in_u ? copy->is_periodic_u() : copy->is_periodic_v()) != 0) {
      // Splitting a periodic patch only opens it at the cut: each half takes its own part.
      for (SurfaceMarcher *child : {first, second})
        if (child != nullptr) give_piece(child, s, copy->restrict_to(&child->sides[s].box));
      delete copy;
    } else if (in_u) {
      SplineSurfaceDef *below = copy->split_u(value);
      give_piece(first, s, below);
      give_piece(second, s, copy);
    } else {
      SplineSurfaceDef *below = copy->split_v(value);
      give_piece(first, s, copy);
      give_piece(second, s, below);
    }
  }

  // The other side's patch, and a patch of the cut side that cannot be cut, stay whole.
  for (const int k : {s, o}) {
    if (sides[k].patch == nullptr) continue;
    share_patch(first, second, k, sides[k].patch, sides[k].patch_box);
    sides[k].patch = nullptr;
    sides[k].patch_box = nullptr;
  }
  trace_child(first, 0);
  trace_child(second, 1);
}

MarchPoint *SurfacePairMarchProblem::start_point(SurfaceMarcher *m) {
  const SurfaceDef *surfaces[MARCH_SIDE_COUNT];
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s)
    surfaces[s] = m->sides[s].patch != nullptr ? m->sides[s].patch : sides[s].surface;
  if (FILE *out = pair_trace_stream(20)) std::fputs("pair start points\n", out);
  if (FILE *out = pair_trace_stream(30)) {
    for (int s = 0; s < MARCH_SIDE_COUNT; ++s)
      if (surfaces[s] != nullptr) surfaces[s]->debug_print(s == 0 ? "surface A" : "surface B", out);
    debug_print_elapsed(out);
  }
  double theta = opt_march_start_step.kind == OPTION_DOUBLE
                     ? opt_march_start_step.double_value * SSI_START_ANGLE_FACTOR
                     : 0.0;
  theta = std::max(theta, SSI_START_MIN_ANGLE);

  NormalCone cones[MARCH_SIDE_COUNT];
  bool spline_side[MARCH_SIDE_COUNT] = {false, false};
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    if (!sides[s].present()) continue;
    const auto *spline = dynamic_cast<const SplineSurfaceDef *>(surfaces[s]);
    if (spline == nullptr || spline->spline() == nullptr) continue;  // an empty piece has no normals
    // A piece the other surface does not reach holds none of the intersection. Without this the
    // normals round a pole, which never narrow, would cut towards it down to the depth limit.
    if (!reaches(surfaces[1 - s], m->sides[s].patch_box)) continue;
    spline_side[s] = true;
    cones[s] = spline_cone(spline, theta);
    if (cones[s].half_angle > theta) return split_start(m, s, spline, cones[s].split_direction);
  }
  // The closest-point search of the framework reports no pair in this system (it always
  // answers none), so no start point follows from the closest points of the two surfaces.
  if (FILE *out = pair_trace_stream(20)) {
    bool disjoint = false;
    if (spline_side[0] && spline_side[1]) {
      Vector3 c;
      const Vector3 a0 = cones[0].axis, a1 = cones[1].axis;
      const double between = std::atan2(vec3_length(vec3_cross(c, a0, a1)), std::fabs(vec3_dot(a0, a1)));
      disjoint = cones[0].half_angle + cones[1].half_angle < between;
    }
    if (!disjoint) std::fputs("no start point\n", out);
  }
  return nullptr;
}
