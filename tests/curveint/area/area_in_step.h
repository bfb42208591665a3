#pragma once
// The area of a body for the tests, measured in a change step of its own.
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "curveint/area/area_properties.h"

namespace area_in_step {

// Inside a step of its own: the interrogation caches boxes on the model.
inline double area_of(Body *body) {
  change_step_begin(0);
  double error = 0.0;
  AreaMoments moments;
  area_properties(&moments, body, 1e-10, &error);
  change_step_end(1, 0);
  return moments.area();
}

}  // namespace area_in_step
