// Copying and period shifts of point records.

#include "pointeval/evaluation/point_record.h"

#include "pointeval/evaluation/point_relation.h"

namespace {

// PointRecord deletes its copy assignment, so the assign overrides share this field-by-field copy
// and handle their points themselves.
void assign_sample(PointRecord &to, const PointRecord &from) {
  to.t = from.t;
  to.value = from.value;
  to.first = from.first;
  to.second = from.second;
  to.flag = from.flag;
}

}  // namespace

void PointRecord::assign(const PointRecord &source) { assign_sample(*this, source); }

PointRecord *PointRecord::shifted_clone(PointRelation *relation) const {
  const double period = relation->period();
  // PointRelation::period returns this same constant when there is no period, so an exact
  // comparison is enough.
  if (period == g_unset_double) return nullptr;
  PointRecord *copy = new PointRecord(*this);
  copy->t += period;
  return copy;
}

void CurvePointRecord::assign(const PointRecord &source) {
  assign_sample(*this, source);
  // A source without a curve point leaves point as it was, so point.t can then differ from the
  // sample's t.
  if (const auto *curve = dynamic_cast<const CurvePointRecord *>(&source)) point = curve->point;
}

PointRecord *CurvePointRecord::shifted_clone(PointRelation *relation) const {
  const double period = relation->period();
  if (period == g_unset_double) return nullptr;
  CurvePointRecord *copy = new CurvePointRecord(*this);
  copy->t += period;
  copy->point.t += period;
  // The cached evaluation belongs to the parameter before the shift; level -1 marks it stale, so
  // that it is computed afresh at the new t.
  copy->point.level = -1;
  return copy;
}

void CurveSurfacePointRecord::assign(const PointRecord &source) {
  CurvePointRecord::assign(source);
  if (const auto *paired = dynamic_cast<const CurveSurfacePointRecord *>(&source))
    surface_point = paired->surface_point;
}

PointRecord *CurveSurfacePointRecord::shifted_clone(PointRelation *relation) const {
  const double period = relation->period();
  if (period == g_unset_double) return nullptr;
  CurveSurfacePointRecord *copy = new CurveSurfacePointRecord(*this);
  copy->point.t += period;
  copy->point.level = -1;
  // Passing the copy's own point skips a self-assignment, and set then takes t from that shifted
  // point: with point.t 1 and period 6 the copy gets t 7, whatever t this record held.
  copy->set(&copy->point, &surface_point, value, first, second, flag);
  return copy;
}

void CurveSurfacePointRecord::set(const CurvePoint *cp, const SurfacePoint *sp, double value_,
                                  double first_, double second_, int flag_) {
  if (sp != &surface_point) surface_point = *sp;
  if (cp != &point) point = *cp;
  t = cp->t;
  value = value_;
  first = first_;
  second = second_;
  flag = flag_;
}

void SurfacePointRecord::assign(const PointRecord &source) {
  assign_sample(*this, source);
  if (const auto *on_surface = dynamic_cast<const SurfacePointRecord *>(&source))
    surface_point = on_surface->surface_point;
}

PointRecord *SurfacePointRecord::shifted_clone(PointRelation *relation) const {
  const double period = relation->period();
  if (period == g_unset_double) return nullptr;
  SurfacePointRecord *copy = new SurfacePointRecord(*this);
  copy->t += period;
  return copy;
}
