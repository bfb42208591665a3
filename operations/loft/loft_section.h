#pragma once
// A loft section: one B-spline curve in homogeneous coordinates (the position row) with any
// number of rows of control vectors on the same degree and knots (the derivative rows, how a
// lofted surface leaves the curve across it). Sections are shared, never copied element by
// element: a use cell counts the sharers and the rows and knots are copy-on-write.
//
// Knot convention: a section of n points per row has n + degree - 1 flat knots, the clamped
// vector without its first and last knot (a clamped end has multiplicity degree).

#include <istream>
#include <ostream>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/containers/knot_array.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class CurveDef;
struct ParamCurveData;
struct SplineCurveData;

// The by-value record a section is filled from.
struct LoftSectionInit {
  int degree;
  GenericArray rows;
  int position_row;
  KnotArray knots;
  int closed;
};

class LoftSection {
 public:
  LoftSection() = default;  // empty: no use cell
  LoftSection(const LoftSection &src) { share(src); }
  LoftSection &operator=(const LoftSection &src) { return share(src); }
  ~LoftSection() { release(); }

  bool is_filled() const { return use_cell != nullptr; }
  // Drops rows and knots and counts the cell down; an empty section stays as it is.
  void release();
  // Becomes a sharer of src (empty when src is).
  LoftSection &share(const LoftSection &src);
  // A new use cell; rows and knots shared from the record.
  LoftSection &init(const LoftSectionInit &record);

  // One row, deep-copied (its points shared), at position 0.
  LoftSection &make_single_row(int degree, const GenericArray &row, const KnotArray &knots, int closed);
  // The degree-one segment from a to b over [0, 1].
  LoftSection &make_line(const HomogeneousPoint &a, const HomogeneousPoint &b, int closed);
  // A single point: degree one, no knot.
  LoftSection &make_point(const HomogeneousPoint &p);
  // One row of count points (weight 1 when weights is null) on the degree + count - 1 flat knots.
  LoftSection &make_from_arrays(int degree, int count, const Point3 *points, const double *weights,
                                const double *knots, int closed);
  // The C1 cubic through points[i] with tangent tangents[i] at the ascending params[i]; empty
  // for fewer than two points.
  LoftSection &make_hermite(int count, const Point3 *points, const Vector3 *tangents, const double *params);

  // The row at relative index k (position row + k), creating empty rows in front or behind as
  // needed; the position row index grows with every row put in front.
  GenericArray &row(int k);
  bool has_row(int k) const;
  // The rows in opposite order, the position row index following its row.
  LoftSection &reverse_rows();
  HomogeneousPoint &position(int i);
  GenericArray &rows_array() { return rows; }
  int row_count() const { return rows.count(); }
  int point_count() const;
  int degree() const { return degree_; }
  int position_row() const { return position_row_; }
  KnotArray &knots() { return knots_; }
  int closed() const { return closed_; }
  int use_count() const { return use_cell != nullptr ? *use_cell : 0; }

  // Every row reversed and the knots negated: the same shape over the negated range. The rows
  // and knots are copied first, so sharers keep the old sense.
  LoftSection &reverse();
  // Points by the whole transform, vectors without translation; nothing for null t. Sharers
  // keep the old points.
  LoftSection &transform(const Transform *t);
  // Open and every interior position within g_resolution of the chord.
  bool is_straight();
  LoftSection &open_views();
  LoftSection &pack_views();

  // Releases out, then reads the text form print writes. A bad or short stream, or counts out
  // of bounds, leaves out empty and answers false.
  static bool read(std::istream &in, LoftSection &out);

  // Results of knot insertion.
  static constexpr int KNOT_OUTSIDE = 0;     // outside the parameter range: nothing changed
  static constexpr int KNOT_AT_DEGREE = 1;   // already of multiplicity degree
  static constexpr int KNOT_INSERTED = 2;
  static constexpr int KNOT_ALREADY = 3;     // already of multiplicity at least m
  // Knot t brought to multiplicity m (at most the degree) in every row; the curves do not move.
  int insert_knot(double t, int m);
  // The same for distinct knot d.
  int raise_multiplicity(int d, int m);
  // Every distinct knot of k inserted with its multiplicity.
  LoftSection &refine(KnotArray &k);
  // A closed section's periodic extension: the p points before the seam repeated in front, the
  // p after it behind, the knots likewise moved by the period; the section becomes open.
  void unwrap();
  // Trims an unwrapped section back to the range [a, b] (degree copies of knots reached at each
  // end) and marks it closed; nothing changes unless a and b are knots with a below b.
  void rewrap(double a, double b);
  // insert_knot on a closed section: its images across the seam are inserted alike in the
  // unwrapped section, so the rows stay periodic.
  int insert_knot_closed(double t, int m);
  // Degree + k on the knots with every multiplicity raised by k; the curves do not move.
  LoftSection &elevate_degree(int k);
  // Results of join, added: this section was reversed; b went after it (else in front).
  static constexpr int JOIN_REVERSED = 1;
  static constexpr int JOIN_APPENDED = 2;
  // Joins b end to end onto this section at their common point (this section reversed to meet
  // b unless keep_orientation is set), degrees and rational forms made to agree first; the
  // joint is the mean of the two meeting points, and the section is closed when its ends then
  // meet. Returns the JOIN_ flags.
  int join(LoftSection &b, int keep_orientation);
  // First and last value of the parameter range.
  double range_start();
  double range_end();
  // One row holding the curve's control points (weighted form when rational), on its knots,
  // closed when the curve is periodic. Empty for a null curve.
  LoftSection &from_curve_data(const SplineCurveData *curve);
  // The same for a parameter-plane curve, lifted to z = 0.
  LoftSection &from_param_curve_data(const ParamCurveData *curve);
  // A new curve of the position row when the section is three-dimensional, else null.
  SplineCurveData *to_curve_data();
  // A new parameter-plane curve of the position row when the section is two-dimensional, else
  // null.
  ParamCurveData *to_param_curve_data();
  // The piece of a line, ellipse or spline definition between t0 and t1, its knots mapped onto
  // [0, arc length of the piece]; empty for any other kind.
  LoftSection &from_curve_def(const CurveDef *definition, double t0, double t1);

  // The text form read takes back; nothing for an empty section.
  std::ostream &print(std::ostream &out);

 private:
  // Degree raising of an open section; false, with the section unchanged, when it cannot be done.
  bool elevate_open_degree(int k);

  int *use_cell = nullptr;
  int degree_ = 0;
  GenericArray rows;
  int position_row_ = 0;
  KnotArray knots_;
  int closed_ = 0;
};

// Elements are LoftSections: made empty, released, copied by sharing.
extern ElementType g_loft_section_type;

// A count, then that many sections appended to out; false at the first that does not read.
// The operations on arrays of sections (elements of g_loft_section_type) that make them agree
// before they are skinned; sharers of the sections keep their old data.
// Every section's range mapped onto [0, 1].
void loft_sections_normalise_params(GenericArray &sections);
// Normalises, merges every section's knots (larger multiplicity of equal knots) and refines
// every section to the merged vector, which out receives.
KnotArray &loft_sections_common_knots(GenericArray &sections, KnotArray &out);
// Raises every section to the highest degree, which it returns.
int loft_sections_equalise_degree(GenericArray &sections);
// Point j of every row of every section, sections then rows in order, shared into out.
GenericArray &loft_sections_column(GenericArray &sections, GenericArray &out, int j);
// True when any section has a weighted point; weights are then added to every section.
bool loft_sections_make_rational(GenericArray &sections);

bool loft_sections_read(std::istream &in, GenericArray &out);
// A new three-dimensional curve record of the position row (rational when any point is
// weighted), marked periodic when its ends meet with one tangent; the section's dimension
// through dimension when given. Null for an empty section.
SplineCurveData *loft_section_to_curve_data(LoftSection &section, int *dimension);
std::ostream &loft_sections_print(std::ostream &stream, GenericArray &sections);
