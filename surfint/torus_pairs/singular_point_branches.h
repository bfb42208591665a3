#pragma once
// The ways the intersection leaves a singular point p of one surface (a cone's apex or a torus's
// pole, where the surface has no normal but a tangent cone) that lies on a surface smooth at p,
// and the record of p where the two only touch there.
#include "runtime/values/vector_types.h"

class ConeDef;
class MarchPoint;
class SurfaceDef;
class TorusDef;
struct Param2;
struct SurfaceIntersection;

struct SingularPointBranches {
  int count = 0;        // 0 where the surfaces touch at p alone, else 2
  // The smooth surface's tangent plane touches the cone along lines[0]: both branches, if any,
  // leave along it (one on each side where the bending decides).
  bool tangent = false;
  // The bending along that line did not tell: the sections beside p decided (see singular_point_probe.h).
  bool probed = false;
  UnitVector3 lines[2];  // each branch's unit direction from p, into the cone's nappe
  Point3 beside[2];      // a point of each branch near p, where both normals exist

  // A unit direction along the smooth surface from p whose nearby points have their nearest point
  // of the singular surface off p (where its normal exists): the touching line, else across the normal.
  Vector3 along_smooth(const UnitVector3 &smooth_normal) const;
};

// cone: the singular surface's tangent cone at p (the cone itself at its apex); torus: the torus
// whose pole p is, or null for an apex; other: the smooth surface. step (model units) is how far
// from p the points beside are taken. Where other's tangent plane cuts the cone in two lines a
// branch leaves along each; where it touches the cone along one line, the bending along that line
// decides: two branches tangent to it, one on each side, where other bends further towards the
// cone's side than the singular surface does, none where it bends less. Where the bendings nearly
// agree (a contact of higher order) sections of the singular surface beside p decide, and must
// agree with the bending where that still tells. Raises 2001 where neither decides or where other
// has no normal at p.
SingularPointBranches singular_point_branches(const ConeDef *cone, const TorusDef *torus, const Point3 &p,
                                              const SurfaceDef *other, double step);

// A singular point and its branches, kept to check the traced answer against.
struct SingularPointFound {
  Point3 at;
  SingularPointBranches found;
};

// Raises 2001 unless list ends found.count curves at p where the sections decided found: such
// branches hug each other and the touching line near p, and a march that closed them past p
// would answer a curve missing the point.
void singular_branches_traced(const SurfaceIntersection *list, const SingularPointFound &point);

// The point record of p where a and b (the caller's order) touch there alone, each surface's codes
// from where its point just beside p along its unit direction (projected onto it) lies from the other.
SurfaceIntersection *singular_touching_record(const Point3 &p, const SurfaceDef *a, const Vector3 &along_a,
                                              const SurfaceDef *b, const Vector3 &along_b);

// The marcher's branch along found's line i: leaving p (entering its box) where nA x nB (a and b in
// the record's order) runs along the line at its point beside, else arriving; its direction given
// in the parameters of side's surface at uv. New, in no list.
MarchPoint *singular_point_branch(const SingularPointBranches &found, int i, const SurfaceDef *a, const SurfaceDef *b,
                                  int side, const Param2 *uv);
