#pragma once
// Where two curve definitions meet inside a box, by their two kinds. Only pairs with a spline
// side are solved here; the analytic pairs are solved in closed form by the edge intersector.
#include "runtime/values/box3.h"
#include "runtime/values/curve_pair_point.h"

class CurveDef;

// A new list of the meetings of a and b inside box (null: everywhere), within the tolerance
// (model units), param_a on a and param_b on b, each in its definition's parameter; null when
// they do not meet. Isolated points are crossings or touches (by the angle of the tangents),
// coincident pieces two records. A pair without a spline, or a spline with an end-data curve, raises 17001;
// a kind outside the four curve kinds gives null.
CurvePairPoint *curve_pair_dispatch(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance);

// The workers by pair of kinds, with the dispatcher's arguments; the first name is the kind of a.
CurvePairPoint *curve_pair_spline_spline(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance);
CurvePairPoint *curve_pair_line_spline(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance);
CurvePairPoint *curve_pair_spline_line(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance);
CurvePairPoint *curve_pair_ellipse_spline(const CurveDef *a, const CurveDef *b, const Box3 *box,
                                          double tolerance);
CurvePairPoint *curve_pair_spline_ellipse(const CurveDef *a, const CurveDef *b, const Box3 *box,
                                          double tolerance);
