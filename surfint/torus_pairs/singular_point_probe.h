#pragma once
// The branches of an intersection leaving a singular point p of one surface (a cone's apex, a
// torus's pole) tangent to one line g of its tangent cone, where the two surfaces meet along g to
// a higher order than their bending tells apart.
#include "runtime/values/vector_types.h"

class ConeDef;
class SurfaceDef;
class TorusDef;

struct SingularProbe {
  int count = 0;     // the branches leaving p near g: 0 or 2
  Point3 beside[2];  // each one's crossing of the nearest section, on both surfaces
};

// The singular surface (cone for an apex, torus null; torus for a pole, cone its tangent cone
// there) is cut by its own closed curves about its axis (the cone's ellipses, the torus's
// parallels) at distances from p along g of a few multiples of step. On the half of each curve
// about g, other's implicit equation is a polynomial in the curve's rational parameter, so every
// crossing there is found; a branch leaving p along g crosses every such curve near g. The counts
// must be 0 or 2 crossings, each one clean, and agree over the distances where they are clean
// (at least two); else 2001.
SingularProbe singular_point_probe(const ConeDef *cone, const TorusDef *torus, const Point3 &p, const UnitVector3 &g,
                                   const SurfaceDef *other, double step);
