#pragma once
// Parameter curves of an edge held by its spline curve or by its half-edges. Binding turns the
// spline curve into a curve on the surfaces of the first two faces found along the edge, whose
// half-edges then refer to its parameter curves; owning is the way back, run before edges are
// joined.

class HalfEdge;

// Nothing for a zero fit tolerance or an edge whose curve is not a spline. From the half-edge
// round the partner ring, the first two half-edges with parameter curves give their faces'
// surfaces and copies of their parameter curves to a new definition of the edge's curve (fitted
// within fit_tolerance), and refer to its parameter curve 1 and 2 from then on.
void edge_bind_curve_to_faces(HalfEdge *half_edge, double fit_tolerance);
// Each half-edge of the partner ring from *half_edge whose parameter curve refers to a parameter
// curve of the edge's spline curve gets a copy of that curve, with the reference's sense and
// offset, as its own definition.
void edge_own_param_curves(HalfEdge **half_edge);
