/*
 * Represents a surface that is exactly its spline, so points, derivatives, curvature and
 * parameters are taken from SplineSurfaceData with no correction step. The class node ties the
 * class name to two factories, one for journal text and one for the saved model, and each fills a
 * default-constructed object. journal_write puts the class name and a separator ahead of the
 * fields. Both splits share one helper and differ only in the base member function they hand it.
 */
#include "geometry/spline/exact_spline_surface_impl.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "model/files/text_writer.h"
#include "spline/surfaces/spline_surface_data.h"

const char *const EXACT_SPLINE_SURFACE_CLASS_NAME = "DefExactSplineSurface";

namespace {

// The unique_ptr owns the object until its fields are read, so an exception from restore_fields
// frees it; release then passes ownership to the caller.
SharedDef *exact_restore() {
  std::unique_ptr<ExactSplineSurfaceImpl> impl(new ExactSplineSurfaceImpl);
  impl->restore_fields();
  return impl.release();
}

SharedDef *exact_make(TextReader *reader) {
  std::unique_ptr<ExactSplineSurfaceImpl> impl(new ExactSplineSurfaceImpl);
  impl->journal_read_fields(reader);
  return impl.release();
}

DefClassNode g_exact_spline_surface_node(EXACT_SPLINE_SURFACE_CLASS_NAME, &exact_make,
                                         &exact_restore);

// The kind's split in either direction: a new empty piece that survives only when both parts
// exist.
int exact_split(ExactSplineSurfaceImpl *self, double t, SplineSurfaceImplPair *pair,
                int (SplineSurfaceImpl::*split_into)(double, SplineSurfaceImpl *,
                                                     SplineSurfaceImplPair *)) {
  std::unique_ptr<ExactSplineSurfaceImpl> other(new ExactSplineSurfaceImpl);
  // A nonzero result means the new piece is in use and must outlive this function; on zero the
  // unique_ptr deletes it on return.
  const int both = (self->*split_into)(t, other.get(), pair);
  if (both != 0) other.release();
  return both;
}

}  // namespace

ExactSplineSurfaceImpl *ExactSplineSurfaceImpl::clone() const {
  // This object's own tolerance is not carried over; the constructor sets the kind's constant.
  return new ExactSplineSurfaceImpl(SplineSurfaceData::copy(spline));
}

int ExactSplineSurfaceImpl::split_u(double u, SplineSurfaceImplPair *pair) {
  return exact_split(this, u, pair, &SplineSurfaceImpl::split_u_into);
}

int ExactSplineSurfaceImpl::split_v(double v, SplineSurfaceImplPair *pair) {
  return exact_split(this, v, pair, &SplineSurfaceImpl::split_v_into);
}

Param2 *ExactSplineSurfaceImpl::param_of_point(Param2 *out, const Point3 *p,
                                               const Param2 *guess) const {
  count_evaluation("ExactSplineSurfaceImpl::param_of_point");
  // out and p are dereferenced unconditionally, so neither may be null; guess is forwarded as it
  // came.
  return &SplineSurfaceData::param_of_point(*out, *p, spline, guess);
}

void ExactSplineSurfaceImpl::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1,
                                      Vector3 *d2) const {
  count_evaluation("ExactSplineSurfaceImpl::evaluate");
  SplineSurfaceData::evaluate(*uv, spline, point, d1, d2);
}

double ExactSplineSurfaceImpl::curvature_across_at_param(const Param2 *uv,
                                                         const UnitVector3 *d) const {
  count_evaluation("ExactSplineSurfaceImpl::curvature_across_at_param");
  return SplineSurfaceData::curvature_in_direction(*uv, Vector3(d->x, d->y, d->z), spline);
}

TextWriter *ExactSplineSurfaceImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return journal_write_fields(writer);
}
