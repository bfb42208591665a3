/*
 * Turns one span of a spline surface into explicit polynomials. The span indices are resolved to
 * parameter intervals, an evaluation at their midpoint selects the span, and the linked nodes of
 * the resulting patch are copied into flat arrays that become the numerator and denominator. The
 * call changes the holder, and the patch must be read only after the evaluation.
 */
#include "pointeval/polynomials/spline_surface_patch_poly.h"

#include <vector>

#include "pointeval/polynomials/rational_poly_surface.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "spline/surfaces/spline_surface_spans.h"
#include "splinelib/spline_library.h"

RationalPolySurface &spline_surface_patch_poly(RationalPolySurface &out, int u_span, int v_span,
                                               SplineSurfaceData *data) {
  if (data == nullptr) raise_error(MSG_SPLINE_SURFACE_NO_DATA);
  Interval u, v;
  spline_surface_span_u(u, u_span, data);
  spline_surface_span_v(v, v_span, data);
  if (u.is_empty() || v.is_empty()) raise_error(MSG_SPLINE_SURFACE_NO_DATA);
  // Evaluating inside the span leaves its power-basis patch in the holder's cache: coefficients
  // of s^a t^b in the local parameters, homogeneous (weight last) for a rational surface.
  Point3 centre;
  SplineSurfaceData::evaluate(Param2(0.5 * (u.low + u.high), 0.5 * (v.low + v.high)), data, &centre, nullptr,
                              nullptr);
  const SplSurface *patch = data->patch;
  const int d = patch->degree_u, e = patch->degree_v;
  const bool rational = patch->rational_u != 0 || patch->rational_v != 0;
  // A rational node holds its weight after the coordinates: with dimension 3, width is 4 and the
  // weight is point[3].
  const int width = patch->dimension + (rational ? 1 : 0);
  const int count = (d + 1) * (e + 1);
  std::vector<double> x(count), y(count), z(count), w(count, 0.0);
  const SplNetNode *column = patch->first_corner;
  for (int a = 0; a <= d && column != nullptr; ++a, column = column->next_u) {
    const SplNetNode *n = column;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v) {
      // Rows run over a and columns over b: with e = 3, the node a = 1, b = 2 goes to index 6.
      const int k = a * (e + 1) + b;
      x[k] = n->point[0];
      // The dimension tests keep a weight out of the coordinates: in a rational patch of dimension
      // 2, point[2] is the weight, so z gets 0.
      y[k] = patch->dimension > 1 ? n->point[1] : 0.0;
      z[k] = patch->dimension > 2 ? n->point[2] : 0.0;
      if (rational) w[k] = n->point[width - 1];
    }
  }
  const BivariatePolyVector3 numerator(BivariatePolynomial::from_values(d + 1, e + 1, x.data()),
                                       BivariatePolynomial::from_values(d + 1, e + 1, y.data()),
                                       BivariatePolynomial::from_values(d + 1, e + 1, z.data()));
  const BivariatePolynomial denominator =
      rational ? BivariatePolynomial::from_values(d + 1, e + 1, w.data()) : BivariatePolynomial(1.0);
  return out = RationalPolySurface(numerator, denominator);
}
