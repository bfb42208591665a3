#pragma once
// One patch of a spline surface holder as an exact rational bivariate polynomial: the patch of
// u span i and v span j (spline/surfaces/spline_surface_spans.h) in local parameters s and t
// that run over [0, 1] across the span's u and v intervals. A polynomial patch has the constant
// denominator 1.

class RationalPolySurface;
struct SplineSurfaceData;

// Made from the holder's cached span patch, which is moved to that span. Raises
// MSG_SPLINE_SURFACE_NO_DATA for a null holder or an index outside the spans, and
// MSG_SPLINE_SURFACE_EVALUATION_FAILED when the span patch cannot be made.
RationalPolySurface &spline_surface_patch_poly(RationalPolySurface &out, int u_span, int v_span,
                                               SplineSurfaceData *data);
