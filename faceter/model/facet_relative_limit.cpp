/*
 * Turns the diagonal of a box into a model deviation of one hundredth of it, for settings that
 * carry no length limit.
 */
#include "faceter/model/facet_relative_limit.h"

#include <cmath>

#include "faceter/facet_face_state.h"
#include "faceter/host/facet_settings.h"
#include "runtime/values/box3.h"

const double k_facet_relative_deviation = 0.01;

FacetSettings *facet_settings_relative(const FacetSettings *settings, const Box3 &box) {
  if (settings == nullptr || std::fabs(settings->view_deviation) >= k_fct_given ||
      std::fabs(settings->model_deviation) >= k_fct_given)
    return nullptr;
  // An empty box, or one of no extent (a point), gives no size to hold to.
  if (box.x.length() < 0.0 || box.y.length() < 0.0 || box.z.length() < 0.0) return nullptr;
  const double size = std::hypot(box.x.length(), box.y.length(), box.z.length());
  // Written as a negated >= so that a NaN size is refused too; sides of 3, 4 and 12 give a size of
  // 13 and a deviation of 0.13.
  if (!(size * k_facet_relative_deviation >= k_fct_given)) return nullptr;
  return new FacetSettings(settings->min_level, settings->max_level, 0.0f, settings->silhouette_deviation,
                           static_cast<float>(size * k_facet_relative_deviation), settings->normal_angle,
                           settings->min_edge, settings->aspect_limit, settings->output_mode);
}
