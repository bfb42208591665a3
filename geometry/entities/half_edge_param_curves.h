#pragma once
// Parameter-plane curves for the half-edges of faces on spline surfaces, and the two face
// surfaces for fitted spline edge curves. Every change goes through the logged setters, so a
// failed operation rolls it back.

class Body;
class Edge;
class Face;
class HalfEdge;
class ModelObject;
class Region;
class Shell;
class SplineCurveDef;
class SurfaceDef;
class TraceOption;
struct Point3;

extern TraceOption trace_param_curve_make;

// Gives the half-edge its ParamCurveEntity: a reference to the parameter curve its edge's spline
// curve keeps for the face's surface, else a new one (the straight line between the ends'
// parameters of an iso-parameter edge when detailed is set and that applies, else the projection)
// kept in the edge's rebuilt spline curve or in the half-edge's own definition. Nothing for a
// null half-edge, one that has a parameter curve, lacks an edge, edge curve or face, whose face
// is not on a spline surface, or whose edge curve cannot be had as a spline.
void half_edge_make_param_curve(HalfEdge **half_edge, int detailed);

// half_edge_make_param_curve (not detailed) on every half-edge of a body, region, shell or face;
// any other object is ignored.
void make_param_curves(ModelObject *object);
void make_param_curves_body(Body *body);
void make_param_curves_region(Region *region);
void make_param_curves_shell(Shell *shell);
void make_param_curves_face(Face *face);

// edge_attach_face_surfaces on every edge of the body's faces, each once.
void body_attach_edge_surfaces(Body *body);
// A fitted spline edge curve without surfaces gets those of its two faces, ordered by
// edge_surfaces_in_order. An edge with one half-edge (a sheet's free edge) is left alone.
void edge_attach_face_surfaces(Edge *edge);
// 1 when the curve's unit tangent at t runs along unit(nA x nB), the normals of a and b at p.
int edge_surfaces_in_order(const Point3 &p, double t, const SplineCurveDef &curve,
                           const SurfaceDef &a, const SurfaceDef &b);
