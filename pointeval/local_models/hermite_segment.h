#pragma once
// A cubic Hermite segment on [0, 1] between two points of a curve known point by point, with the
// tangent magnitudes chosen so that the cubic reproduces the curve's curvature vectors at both
// ends; and the measurement of how far the cubic strays from the curve, with the refinement of
// the magnitudes that brings it within a tolerance. The curve is reached only through
// curve_point, which a derived segment supplies. Lengths are model units.

#include "runtime/values/vector_types.h"

// The deviation (curve point minus cubic point) at a segment parameter, with its first and
// second derivatives in the parameter.
struct DeviationSample {
  double s;
  Vector3 D, D1, D2;
};

class HermiteSegment {
 public:
  // Installs nothing but the operations; set_ends gives the data.
  HermiteSegment() = default;
  // Unit tangents t0, t1; curvature vectors k0, k1 (across the tangents, of length the curvature).
  HermiteSegment(const Point3 &p0, const Vector3 &t0, const Vector3 &k0, const Point3 &p1, const Vector3 &t1,
                 const Vector3 &k1, double tolerance);
  virtual ~HermiteSegment() = default;

  // The curve's point for segment parameter s (the foot of the perpendicular from the cubic's
  // point), its unit tangent and, when curvature is not null, its curvature vector.
  virtual void curve_point(Point3 &point, Vector3 &tangent, Vector3 *curvature, double s) = 0;

  void set_ends(const Point3 &p0, const Vector3 &t0, const Vector3 &k0, const Point3 &p1, const Vector3 &t1,
                const Vector3 &k1, double tolerance);
  // The chord, the bulge direction, the parallel flag, and chord-length magnitudes.
  void prepare();
  // M0 = a T0, M1 = b T1; the measured deviation becomes unset.
  void set_magnitudes(double a, double b);
  // Magnitudes that match the end curvatures, within [a small fraction of the chord, three chords].
  void match_curvatures();

  Point3 point_at(double s) const;
  Vector3 derivative_at(double s) const;
  Vector3 second_derivative_at(double s) const;

  DeviationSample deviation_sample(double s);
  // Bounds the deviation between two samples by the control points of its Taylor expansions,
  // sampling more near an end of the segment where a bulge can hide. Returns 0 (no signed
  // deviation), 1 (only positive along the bulge direction), -1 (only negative) or 2 (both); an
  // output is written only when a deviation of its sign is found.
  int bound_deviation(Vector3 &most_negative, Vector3 &most_positive, const DeviationSample &a,
                      const DeviationSample &b);
  // Fills the extremes and the measured deviation: one curve sample in the middle, more only
  // where an interval at an end needs subdivision.
  void measure_deviation();
  // Corrects the magnitudes towards the curve; the measured deviation over the tolerance
  // afterwards (within tolerance when not above 1).
  double refine_magnitudes();

  Vector3 T0, T1;
  Point3 P0, P1;
  Vector3 K0, K1;
  Vector3 C;       // P1 - P0
  Vector3 M0, M1;  // a T0, b T1
  UnitVector3 n;   // across the chord, towards the bulge; signs deviations
  // E[1] the largest deviation on the side of the middle's, E[0] and E[2] the largest on the
  // other side in the first and in the second half.
  Vector3 E[3];
  int parallel = 0;
  double measured_deviation = 0.0;  // g_unset_double when the magnitudes changed since
  double tolerance = 0.0;

 private:
  int bound_deviation_to_depth(Vector3 &most_negative, Vector3 &most_positive, const DeviationSample &a,
                               const DeviationSample &b, int depth);
};

// A vector perpendicular to v: the coordinate of least magnitude zeroed, the other two swapped
// with one sign changed. Zero for a zero v.
Vector3 vec3_any_perpendicular(const Vector3 &v);
