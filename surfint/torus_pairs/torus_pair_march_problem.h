#pragma once
// The march problem of two tori: the surface-pair problem with B marched and A only read, whose
// boxes are cut until B's patch turns its normal by no more than a fixed angle, so that every box
// holds simple arcs of the curves (the tori have no control nets whose cones would cut them).
#include "surfint/marching/surface_pair_march_problem.h"

class TorusDef;

// The largest turn of B's normal over a box the marcher resolves without cutting it (radians).
constexpr double TORUS_MARCH_PATCH_ANGLE = 0.5;
// How far along a line of A's tangent cone, as a share of A's tube radius, A's normal is taken
// to tell which way the curve runs along it.
constexpr double TORUS_APEX_BRANCH_STEP = 1e-4;

class TorusPairMarchProblem final : public SurfacePairMarchProblem {
 public:
  TorusPairMarchProblem(const TorusDef *a, const TorusDef *b);
  // A seed on B at the middle of the marcher's box while B's normal turns more than the angle
  // over it, queued on the marcher's point list: its first branch, or null.
  MarchPoint *start_point(SurfaceMarcher *marcher) override;
  // A crossing start at an apex of A (where A has no normal) gets a branch along each way the
  // curves leave it (singular_point_branches), leaving or arriving as nA x nB runs just beside the
  // apex; none is made where the tori only touch there (its record is made beside the marcher) or
  // where B has no normal either (a shared apex, started on B's edge); at a horn torus's centre,
  // without a tangent cone, one empty branch. Every other start as the surface-pair problem makes it.
  MarchCurvePoint *make_point(const Point3 *p, const Param2 *uv_a, const Param2 *uv_b, int kind) override;
  // Set where the tori touch along a tube circle, which holds every apex of A: a walk reaching one
  // has reached the circle, whose arcs are answered apart, and starts nothing there.
  bool apexes_on_contact_circle = false;
};
