#pragma once
// The self-crossings of a torus outline, seeded into the marcher before the marching.

class MarchCurvePoint;
class SurfaceMarcher;
struct Param2;
struct ParamDir2;
struct Point3;
struct UnitVector3;

// A junction point at P (parameters uv on the marcher's torus) where two outline branches
// cross: branches (t1, d1) and (-t1, -d1) entering, (t2, d2) and (-t2, -d2) leaving, each pushed
// onto the marcher's point list. A null direction is the torus's parameter direction of its
// tangent.
MarchCurvePoint *torus_section_crossing_point(SurfaceMarcher *marcher, const Point3 *P, const Param2 *uv,
                                              const UnitVector3 *t1, const ParamDir2 *d1, const UnitVector3 *t2,
                                              const ParamDir2 *d2);
