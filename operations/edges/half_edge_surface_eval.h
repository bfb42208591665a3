#pragma once
// A face's surface at points of its edges: the normal, a normal that never degenerates, and the
// normal curvature along the edge. Each family has members at the start, middle and end of a
// half-edge or an edge and at a parameter; one worker per family evaluates.
//
// Arguments shared by every member: placement moves the edge and the surface (null: identity);
// surface_placement moves the surface before placement does (null: identity); face is the face
// whose surface is evaluated, for a half-edge null meaning the face of its loop. The face's sense
// orients the surface. A half-edge parameter is its edge's parameter, negated for a half-edge of
// sense 1; so a half-edge's start is its edge's end when it runs the edge backwards. At exactly
// an end parameter of the edge the vertex's position is the point, not the curve's.
//
// Errors: 15001 a half-edge's owner is not a loop and 15002 its loop has no face (normal
// families); 15003 either of those for a curvature query; 15002 a worker given no face, or a face
// without a surface; 15005 the edge has no curve where its curve is needed (or the half-edge no
// edge). These half-edge members at a parameter answer point containment's hooks from load on.
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class Edge;
class Face;
class HalfEdge;
class ParamCurveDef;

// The surface normal (the zero vector where the surface is singular).
Vector3 *he_surface_normal_at_start(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                    const Face *face, const Transform *surface_placement);
Vector3 *he_surface_normal_at_mid(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                  const Face *face, const Transform *surface_placement);
Vector3 *he_surface_normal_at_end(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                  const Face *face, const Transform *surface_placement);
Vector3 *he_surface_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *placement,
                              const Face *face, const Transform *surface_placement);
Vector3 *edge_surface_normal_at_start(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                      const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
Vector3 *edge_surface_normal_at_mid(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
Vector3 *edge_surface_normal_at_end(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
// The normal family's worker at edge parameter t.
Vector3 *he_surface_normal_eval(Vector3 *out, Edge *edge, double t, const Transform *placement, const Face *face,
                                const Transform *surface_placement, const ParamCurveDef *hint_source = nullptr);

// The surface's safe normal: a unit vector even where the plain normal is the zero vector.
Vector3 *he_surface_safe_normal_at_start(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                         const Face *face, const Transform *surface_placement);
Vector3 *he_surface_safe_normal_at_mid(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                       const Face *face, const Transform *surface_placement);
Vector3 *he_surface_safe_normal_at_end(Vector3 *out, const HalfEdge *half_edge, const Transform *placement,
                                       const Face *face, const Transform *surface_placement);
Vector3 *he_surface_safe_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *placement,
                                   const Face *face, const Transform *surface_placement);
Vector3 *edge_surface_safe_normal_at_start(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                           const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
Vector3 *edge_surface_safe_normal_at_mid(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                         const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
Vector3 *edge_surface_safe_normal_at_end(Vector3 *out, Edge *edge, const Transform *placement, const Face *face,
                                         const Transform *surface_placement,
    const ParamCurveDef *hint_source = nullptr);
// The safe normal family's worker at edge parameter t.
Vector3 *edge_surface_safe_normal_at(Vector3 *out, Edge *edge, double t, const Transform *placement,
                                     const Face *face, const Transform *surface_placement,
                                     const ParamCurveDef *hint_source = nullptr);

// The surface's normal curvature along the edge's tangent (positive where the surface bends away
// from the face's normal). The edge members' reversed flag says the direction of travel runs
// against the edge.
double he_normal_curvature_at_start(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement);
double he_normal_curvature_at_mid(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                  const Transform *surface_placement);
double he_normal_curvature_at_end(const HalfEdge *half_edge, const Transform *placement, const Face *face,
                                  const Transform *surface_placement);
double he_normal_curvature_at(const HalfEdge *half_edge, double t, const Transform *placement, const Face *face,
                              const Transform *surface_placement);
double edge_normal_curvature_at_start(Edge *edge, const Transform *placement, const Face *face,
                                      const Transform *surface_placement, int reversed,
    const ParamCurveDef *hint_source = nullptr);
double edge_normal_curvature_at_mid(Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, int reversed,
    const ParamCurveDef *hint_source = nullptr);
double edge_normal_curvature_at_end(Edge *edge, const Transform *placement, const Face *face,
                                    const Transform *surface_placement, int reversed,
    const ParamCurveDef *hint_source = nullptr);
// The curvature family's worker at edge parameter t.
double edge_normal_curvature_at(Edge *edge, double t, const Transform *placement, const Face *face,
                                const Transform *surface_placement, int reversed,
                                const ParamCurveDef *hint_source = nullptr);
