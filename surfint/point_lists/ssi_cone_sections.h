#pragma once
// Exact plane sections of cones and cylinders, and the conic arcs and end circles from which the
// plane-cone intersector builds the bounded pieces of an open section.
#include "runtime/values/box3.h"
#include "runtime/polynomials/poly_constants.h"
#include "runtime/values/vector_types.h"

class ConeDef;
class EllipseDef;
class PlaneDef;
struct SplineCurveData;

// A cone whose half angle's cosine is below this in magnitude is flat: its rulings run almost
// across the axis, so the planes across the axis at the box's ends no longer bound its sections
// usefully and its line intersections lose precision. The curve-surface intersector's own bound,
// so that both treat the same cones as flat.
constexpr double SSI_FLAT_CONE_THRESHOLD = CSI_FLAT_CONE_THRESHOLD;

// What *w_out receives when no cone is given: the weight of a point that stays where it is, as a
// point of the plane seen along its normal.
constexpr double SSI_PROJECT_NO_CONE_WEIGHT = 1.0;

// The point where the line through x and the apex meets the plane (x itself when the line runs
// along the plane, or without a cone), and in *w_out (when given) the dot product of that line's
// direction (s / r)(C0 - x) - c a with the plane's normal. Returns out.
Point3 *ssi_cone_project_along_generator(Point3 *out, const Point3 *x, const ConeDef *cone, const PlaneDef *plane,
                                         double *w_out);

// The ellipse in which the plane cuts the cone or cylinder, with the plane's normal as its normal
// and 0 as its last value (new, caller owns), or null when the section is not a proper ellipse.
EllipseDef *ssi_cone_section_ellipse(const ConeDef *cone, const PlaneDef *plane);
// The ellipse in which the plane cuts the cylinder over base (whose normal is the axis), with
// the plane's normal; null when the plane runs so nearly along the axis that the ellipse is
// longer than the numeric range.
EllipseDef *ssi_cylinder_section_ellipse(const EllipseDef *base, const PlaneDef *plane);

// The cross-section of a flat cone, across its axis, that encloses every corner of box, grown by
// tolerance along the axis from the apex; into out, which is returned.
EllipseDef *ssi_flat_cone_box_circle(EllipseDef *out, const ConeDef *cone, const Box3 *box, double tolerance);

// The conic arc of a plane section of cone from p0 (leaving along t0) to p1 (arriving along t1),
// as an exact rational quadratic (new, caller owns), or null when the arc is straight. Raises
// 20007 when the line from the chord's midpoint towards the tangents' meeting point misses a cone
// that is not flat.
SplineCurveData *ssi_cone_section_arc(const Point3 *p0, const UnitVector3 *t0, const Point3 *p1,
                                      const UnitVector3 *t1, const ConeDef *cone);
