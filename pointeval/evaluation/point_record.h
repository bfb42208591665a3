#pragma once
// Point records: one sample of a relation's scalar function f(t) (value, slopes and a flag), and
// the records that also carry the curve point and surface point the sample was taken at.

#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"

class PointRelation;

// PointRecord::flag values.
constexpr int RECORD_BRACKETED_ROOT = 0;  // a root between samples of opposite sign
constexpr int RECORD_TANGENTIAL = 1;      // a zero of f', or a root marked as touching
constexpr int RECORD_SAMPLE = 2;          // a sample with value and both derivatives

class PointRecord {
 public:
  PointRecord() = default;
  PointRecord(const PointRecord &) = default;
  PointRecord &operator=(const PointRecord &) = delete;
  virtual ~PointRecord() = default;

  // Copies the sample; the derived records also take the source's points when it has them.
  virtual void assign(const PointRecord &source);
  // A new heap record equal to this one moved on by the relation's period; null when the
  // relation has none.
  virtual PointRecord *shifted_clone(PointRelation *relation) const;

  bool in_band(double tolerance) const { return -tolerance < value && value < tolerance; }

  double t = g_unset_double;
  double value = 0.0;
  double first = g_unset_double;   // unset when the relation cannot give it
  double second = g_unset_double;
  int flag = RECORD_SAMPLE;
};

class CurvePointRecord : public PointRecord {
 public:
  CurvePointRecord() = default;
  explicit CurvePointRecord(CurveAdaptor *curve) : point(curve, g_unset_double) {}
  CurvePointRecord(const CurvePointRecord &) = default;

  void assign(const PointRecord &source) override;
  // The curve point moves with the sample, its cache dropped.
  PointRecord *shifted_clone(PointRelation *relation) const override;

  CurvePoint point;
};

class CurveSurfacePointRecord : public CurvePointRecord {
 public:
  CurveSurfacePointRecord() = default;
  CurveSurfacePointRecord(CurveAdaptor *curve, SurfaceAdaptor *surface)
      : CurvePointRecord(curve), surface_point(surface, g_unset_param2) {}
  CurveSurfacePointRecord(const CurveSurfacePointRecord &) = default;

  void assign(const PointRecord &source) override;
  // The shifted curve point is paired with the unshifted surface point.
  PointRecord *shifted_clone(PointRelation *relation) const override;
  // Takes the points (each unless it is the record's own) and the sample; t is cp's.
  void set(const CurvePoint *cp, const SurfacePoint *sp, double value, double first,
           double second, int flag);

  SurfacePoint surface_point;
};

class SurfacePointRecord : public PointRecord {
 public:
  SurfacePointRecord() = default;
  SurfacePointRecord(const SurfacePointRecord &) = default;

  void assign(const PointRecord &source) override;
  PointRecord *shifted_clone(PointRelation *relation) const override;

  SurfacePoint surface_point;
};
