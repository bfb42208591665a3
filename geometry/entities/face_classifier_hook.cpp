/*
 * Holds the installable point-in-face test and supplies the answer while there is none.
 */
#include "geometry/entities/face_classifier_hook.h"

FaceClassifier g_face_classifier = nullptr;

int face_classifier_inside(const Point3 *q, const Loop *first_loop, const SurfaceDef *surface) {
  return g_face_classifier == nullptr ? 1 : g_face_classifier(q, first_loop, surface);
}
