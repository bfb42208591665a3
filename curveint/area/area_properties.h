#pragma once
// Area properties of a body, region, shell or face, to a relative accuracy: the signed area and,
// for a planar face, its first and second moments in the face's frame; a face's centroid and
// principal second moments. Every routine also returns an estimate of the relative error of the
// area, -1.0 where it is undefined (an area not above g_resolution squared). Errors unwind to the
// operation frame: 13001 for another kind of object, 13003 for a face without a surface, 13006 for
// a surface kind without an integration.
#include "curveint/area/area_moments.h"
#include "runtime/values/vector_types.h"

class Face;
class ModelObject;

// A placed body's area is scaled by its placement's scale squared (index 0 only).
AreaMoments *area_properties(AreaMoments *out, ModelObject *object, double relative_accuracy,
                             double *relative_error);
double signed_area(ModelObject *object, double relative_accuracy, double *relative_error);
// The face's own geometry, without its body's placement. Frame outputs may be null.
AreaMoments *face_area_properties(AreaMoments *out, Face *face, double relative_accuracy,
                                  double *relative_error, Point3 *root, Vector3 *first_axis,
                                  Vector3 *second_axis);
// The centroid and the second moments about the two principal axes through it, with those axes
// (in the face's plane frame for a planar face). Warning 13002 when the area is below
// g_resolution: the centroid is then the frame root, the moments 0 and the axes the frame's.
void face_principal_moments(Face *face, double relative_accuracy, double *area, Point3 *centroid,
                            double *first_moment, double *second_moment, Vector3 *first_axis,
                            Vector3 *second_axis, double *relative_error);
