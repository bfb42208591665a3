/*
 * Builds, shares, edits and streams loft sections, which are rows of homogeneous control points on
 * one knot vector. The make functions assemble a row and its knots and end in init, which takes
 * over the new data under a fresh use cell; share joins an existing cell instead, and release
 * leaves it. Editing functions such as reverse and transform work on unshared copies and assign
 * them back at the end, so other sharers keep their data. The text reader checks each number
 * against fixed bounds and calls init only once a whole section has been accepted. The array
 * functions at the end repeat this for a counted list of sections.
 */
#include "operations/loft/loft_section.h"
#include "operations/loft/loft_trace.h"

#include <iomanip>
#include <limits>
#include <new>

#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

// The knot values of a section made from two points.
constexpr double LOFT_KNOT_ZERO = 0.0;
constexpr double LOFT_KNOT_ONE = 1.0;
// Tangent legs of a cubic Hermite segment are a third of the span times the tangent, so the
// curve's derivative at each given point is the given tangent.
constexpr double HERMITE_FACTOR = 1.0 / 3.0;
// Bounds on what a section's text may ask for, so a corrupt stream cannot demand unbounded
// memory: the degrees the spline records hold, and a generous net size.
constexpr int LOFT_READ_MAX_DEGREE = 32;
constexpr int LOFT_READ_MAX_ROWS = 1024;
// This limits the whole net, points per row times rows, and not one row alone: 1024 rows leave
// room for 4096 points in each.
constexpr long LOFT_READ_MAX_POINTS = 1L << 22;
constexpr int LOFT_READ_MAX_SECTIONS = 1 << 16;

// The cast is unchecked, so rows must be an array whose elements are themselves GenericArrays.
GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

void loft_section_init_element(void *slot) { new (slot) LoftSection(); }
void loft_section_destroy_element(void *element) { static_cast<LoftSection *>(element)->release(); }
// Sharing first releases what the target held, so the target must already be a constructed
// section; raw memory would be read as a use cell pointer.
void loft_section_copy_element(void *target, const void *source) {
  static_cast<LoftSection *>(target)->share(*static_cast<const LoftSection *>(source));
}

constexpr ElementOps LOFT_SECTION_OPS = {loft_section_init_element, loft_section_destroy_element,
                                         loft_section_copy_element};

GenericArray empty_rows_array(int capacity) { return GenericArray(capacity, &g_generic_array_type, 0); }

// A read that succeeded and lies in [lo, hi].
template <class T>
bool read_bounded(std::istream &in, T &value, T lo, T hi) {
  // The stream test has to come first: a failed extraction stores zero, which would pass the range
  // test wherever lo is 0.
  return static_cast<bool>(in >> value) && value >= lo && value <= hi;
}

}  // namespace

// Constant initialisation makes the record usable by other static initialisers, whatever order
// they run in.
constinit ElementType g_loft_section_type = {static_cast<int>(sizeof(LoftSection)), -1,
                                             &LOFT_SECTION_OPS, ARRAY_CHUNK_ELEMENTS};

void LoftSection::release() {
  // Makes a second release harmless, for instance when the destructor runs after an explicit one.
  if (use_cell == nullptr) return;
  rows.clear();
  knots_.release();
  // The last sharer frees the cell and any other only counts itself out. With three sharers, two
  // releases take the count from 3 to 1 and the third deletes it.
  if (*use_cell == 1)
    delete use_cell;
  else
    --*use_cell;
  use_cell = nullptr;
  degree_ = 0;
  position_row_ = 0;
  closed_ = 0;
}

LoftSection &LoftSection::share(const LoftSection &src) {
  // Without this test, sharing a section with itself would release the very data it is about to
  // take.
  if (&src == this) return *this;
  // The cell survives this even when both sections already share it, because src still holds its
  // own count: 2 drops to 1 here and returns to 2 below.
  release();
  if (src.use_cell == nullptr) return *this;
  ++*src.use_cell;
  use_cell = src.use_cell;
  closed_ = src.closed_;
  degree_ = src.degree_;
  position_row_ = src.position_row_;
  rows = src.rows;
  knots_ = src.knots_;
  return *this;
}

LoftSection &LoftSection::init(const LoftSectionInit &record) {
  // The record may be built from this section's own containers: take them before releasing.
  GenericArray new_rows(record.rows);
  KnotArray new_knots(record.knots);
  // Leaves the old cell, so former sharers keep their rows while this section starts a new count
  // of one.
  release();
  use_cell = new int(1);
  degree_ = record.degree;
  rows = new_rows;
  position_row_ = record.position_row;
  knots_ = new_knots;
  closed_ = record.closed;
  return *this;
}

LoftSection &LoftSection::make_single_row(int degree, const GenericArray &row, const KnotArray &knots,
                                          int closed) {
  loft_trace(LOFT_TRACE_STEPS, "loft section: single row of %d points, degree %d", row.count(), degree);
  GenericArray copy;
  row.unshare(copy);
  GenericArray one_row = empty_rows_array(1);
  one_row.append(&copy);
  return init(LoftSectionInit{degree, one_row, 0, knots, closed});
}

LoftSection &LoftSection::make_line(const HomogeneousPoint &a, const HomogeneousPoint &b, int closed) {
  // Two points at degree one need 2 + 1 - 1 = 2 flat knots, which the single knots at 0 and 1
  // supply.
  GenericArray row;
  homogeneous_point_array(row, 2, 2);
  *homogeneous_array_point(row, 0) = a;
  *homogeneous_array_point(row, 1) = b;
  KnotArray knots(2, 0);
  knots.append(LOFT_KNOT_ZERO, 1).append(LOFT_KNOT_ONE, 1);
  return make_single_row(1, row, knots, closed);
}

LoftSection &LoftSection::make_point(const HomogeneousPoint &p) {
  GenericArray row;
  homogeneous_point_array(row, 1, 1);
  *homogeneous_array_point(row, 0) = p;
  KnotArray knots(1, 0);
  knots.append(LOFT_KNOT_ZERO, 0);
  return make_single_row(1, row, knots, 0);
}

LoftSection &LoftSection::make_from_arrays(int degree, int count, const Point3 *points, const double *weights,
                                           const double *knots, int closed) {
  GenericArray row;
  homogeneous_point_array_from_points(row, count, points, weights);
  KnotArray knot_array;
  // The number of values read from knots follows from the other arguments: degree 3 with 4 points
  // takes 6, so a clamped cubic on [0, 1] passes 0, 0, 0, 1, 1, 1.
  knot_array_from_vector(knot_array, degree + count - 1, knots);
  return make_single_row(degree, row, knot_array, closed);
}

LoftSection &LoftSection::make_hermite(int count, const Point3 *points, const Vector3 *tangents,
                                       const double *params) {
  // A single point defines no segment, and whatever the section held before is dropped as well.
  if (count < 2) {
    release();
    return *this;
  }
  KnotArray knots;
  knot_array_from_vector(knots, count, params);
  const int entries = knots.count();
  // Double interior knots and triple end knots match the row of 2 * count points: three given
  // points make 6 control points and 3 + 2 + 3 = 8 flat knots, which is 6 + 3 - 1.
  for (int i = 0; i < entries; ++i) *knots.multiplicity(i) = 2;
  *knots.multiplicity(0) = 3;
  *knots.multiplicity(entries - 1) = 3;
  // Each interior point sits on a double knot between its two tangent legs; the ends carry the
  // points themselves.
  GenericArray row;
  homogeneous_point_array(row, 2 * count, 2 * count);
  *homogeneous_array_point(row, 0) = HomogeneousPoint(points[0], 1.0);
  // Segment j fills slots 2j + 1 and 2j + 2. For three given points the two passes write slots 1,
  // 2 and 3, 4, while 0 and 5 are the end points set outside the loop.
  for (int j = 0; j + 1 < count; ++j) {
    // Scaling by the span keeps the derivative right for uneven parameters: between params 2 and 5
    // the leg is one whole tangent, between 0 and 1 a third of it.
    const double leg = HERMITE_FACTOR * (params[j + 1] - params[j]);
    Point3 after, before;
    point3_add_vec(after, points[j], Vector3(leg * tangents[j].x, leg * tangents[j].y, leg * tangents[j].z));
    point3_sub_vec(before, points[j + 1],
                   Vector3(leg * tangents[j + 1].x, leg * tangents[j + 1].y, leg * tangents[j + 1].z));
    *homogeneous_array_point(row, 2 * j + 1) = HomogeneousPoint(after, 1.0);
    *homogeneous_array_point(row, 2 * j + 2) = HomogeneousPoint(before, 1.0);
  }
  *homogeneous_array_point(row, 2 * count - 1) = HomogeneousPoint(points[count - 1], 1.0);
  GenericArray one_row = empty_rows_array(1);
  one_row.append(&row);
  return init(LoftSectionInit{3, one_row, 0, knots, 0});
}

int LoftSection::point_count() const {
  // The first row speaks for all of them, which relies on every row having the same number of
  // points.
  if (rows.count() == 0) return 0;
  return row_at(const_cast<GenericArray &>(rows), 0)->count();
}

GenericArray &LoftSection::row(int k) {
  if (!rows.has_storage()) rows = empty_rows_array(1);
  // New rows are made as long as the existing ones, which keeps point_count valid for the whole
  // net.
  const int n = point_count();
  // Each row put in front moves the position row back by one, so its index has to follow. With
  // position row 0 and k = -2, two rows go in, the index becomes 2, and the row returned is at 0.
  while (position_row_ + k < 0) {
    GenericArray fresh;
    homogeneous_point_array(fresh, n, n);
    rows.insert_at(&fresh, 0);
    ++position_row_;
  }
  while (position_row_ + k >= rows.count()) {
    GenericArray fresh;
    homogeneous_point_array(fresh, n, n);
    rows.append(&fresh);
  }
  return *row_at(rows, position_row_ + k);
}

bool LoftSection::has_row(int k) const { return position_row_ + k >= 0 && position_row_ + k < rows.count(); }

LoftSection &LoftSection::reverse_rows() {
  rows.reverse();
  // The index is mirrored along with the rows: of three rows, position row 0 becomes 2 and
  // position row 1 stays where it is.
  position_row_ = rows.count() - 1 - position_row_;
  return *this;
}

HomogeneousPoint &LoftSection::position(int i) {
  return *homogeneous_array_point(*row_at(rows, position_row_), i);
}

LoftSection &LoftSection::reverse() {
  if (!is_filled()) return *this;
  loft_trace(LOFT_TRACE_STEPS, "loft section: reversed");
  GenericArray own_rows;
  rows.unshare(own_rows);
  const int count = own_rows.count();
  // Points turn round inside each row while the rows keep their order, so the position row index
  // stays valid.
  for (int r = 0; r < count; ++r) row_at(own_rows, r)->reverse();
  KnotArray own_knots;
  knots_.clone(own_knots);
  // The knots must change together with the points, since reversed points on the old knots would
  // give a different curve whenever the spacing is uneven.
  own_knots.negate();
  rows = own_rows;
  knots_ = own_knots;
  return *this;
}

LoftSection &LoftSection::transform(const Transform *t) {
  if (t == nullptr || !is_filled()) return *this;
  loft_trace(LOFT_TRACE_STEPS, "loft section: transformed");
  GenericArray own_rows;
  rows.unshare(own_rows);
  const int count = own_rows.count();
  for (int r = 0; r < count; ++r) {
    GenericArray &row_points = *row_at(own_rows, r);
    const int n = row_points.count();
    for (int i = 0; i < n; ++i) {
      HomogeneousPoint *p = homogeneous_array_point(row_points, i);
      // Rows created by row() may still hold points nobody has filled in, and these stay empty.
      if (p->is_empty()) continue;
      HomogeneousPoint moved;
      homogeneous_point_transform(moved, *p, t);
      *p = moved;
    }
  }
  rows = own_rows;
  return *this;
}

bool LoftSection::is_straight() {
  if (closed_ != 0 || !is_filled()) return false;
  const int n = point_count();
  // A lone point counts as straight, and so do two points, for which the loop below has nothing to
  // test.
  if (n < 2) return true;
  const HomogeneousPoint &first = position(0);
  const HomogeneousPoint &last = position(n - 1);
  // Written as a negated less-than, so a distance that is not a number also answers false.
  for (int i = 1; i < n - 1; ++i)
    if (!(homogeneous_point_segment_distance(first, last, position(i), nullptr) < g_resolution)) return false;
  return true;
}

LoftSection &LoftSection::open_views() {
  if (!is_filled()) return *this;
  loft_trace(LOFT_TRACE_STEPS, "loft section: views opened");
  rows.build_view();
  const int count = rows.count();
  for (int r = 0; r < count; ++r) row_at(rows, r)->build_view();
  knots_.build_view();
  return *this;
}

LoftSection &LoftSection::pack_views() {
  if (!is_filled()) return *this;
  loft_trace(LOFT_TRACE_STEPS, "loft section: views packed");
  // The rows are packed before the array that holds them, the reverse of the order in open_views.
  const int count = rows.count();
  for (int r = 0; r < count; ++r) row_at(rows, r)->pack();
  rows.pack();
  knots_.pack();
  return *this;
}

bool LoftSection::read(std::istream &in, LoftSection &out) {
  // Emptying out first means each early return below leaves it empty, as the data is gathered in
  // locals until the final init.
  out.release();
  int degree = 0, closed = 0, weighted = 0, n = 0, row_count = 0, position_row = 0;
  // The tests run from left to right and depend on it: row_count is known to be at least 1 before
  // it bounds position_row, and the product is formed only from counts already accepted.
  if (!read_bounded(in, degree, 1, LOFT_READ_MAX_DEGREE) || !read_bounded(in, closed, 0, 1) ||
      !read_bounded(in, weighted, 0, 1) || !read_bounded(in, n, 1, static_cast<int>(LOFT_READ_MAX_POINTS)) ||
      !read_bounded(in, row_count, 1, LOFT_READ_MAX_ROWS) ||
      !read_bounded(in, position_row, 0, row_count - 1) ||
      static_cast<long>(n) * row_count > LOFT_READ_MAX_POINTS)
    return false;
  GenericArray rows = empty_rows_array(row_count);
  for (int r = 0; r < row_count; ++r) {
    GenericArray row;
    homogeneous_point_array(row, n, n);
    // Weighted points store four numbers and others three; rows other than the position row are
    // marked as vectors, which the text itself does not say point by point.
    const unsigned char flags = static_cast<unsigned char>(
        (weighted ? 4 | HP_WEIGHTED : 3) | (r != position_row ? HP_VECTOR : 0));
    for (int i = 0; i < n; ++i) {
      double values[4] = {0.0, 0.0, 0.0, 0.0};
      const int stored = weighted ? 4 : 3;
      for (int c = 0; c < stored; ++c)
        if (!(in >> values[c])) return false;
      *homogeneous_array_point(row, i) = HomogeneousPoint(flags, values);
    }
    rows.append(&row);
  }
  // Knots until the multiplicities reach the flat count; each must be positive, ascending and
  // not overshoot.
  const int flat_count = degree + n - 1;
  KnotArray knots(n + 2, 0);
  int sum = 0;
  double previous = -std::numeric_limits<double>::infinity();
  // The text gives no knot count, so the sum decides when to stop. For degree 3 and 4 points the
  // target is 6, and the entries "3 0" and "3 1" end the loop after two passes.
  while (sum < flat_count) {
    int multiplicity = 0;
    double value = 0.0;
    if (!read_bounded(in, multiplicity, 1, flat_count - sum) || !(in >> value) || !(value > previous)) return false;
    // Ascending values closer than the tolerance are refused too. The first knot is exempt because
    // previous is still minus infinity.
    if (knots.count() > 0 && approx_equal(value, previous, g_resolution)) return false;
    knots.append(value, multiplicity);
    previous = value;
    sum += multiplicity;
  }
  out.init(LoftSectionInit{degree, rows, position_row, knots, closed});
  return true;
}

std::ostream &LoftSection::print(std::ostream &out) {
  if (!is_filled()) return out;
  const int n = point_count();
  const int count = rows.count();
  const bool weighted = n > 0 && position(0).is_weighted();
  // With max_digits10 digits a double read back from the text has the same value; the caller's
  // precision is restored at the end.
  const std::streamsize old_precision = out.precision(std::numeric_limits<double>::max_digits10);
  // The order of these six numbers is the order in which read takes them.
  out << degree_ << ' ' << closed_ << ' ' << (weighted ? 1 : 0) << ' ' << n << ' ' << count << ' '
      << position_row_ << '\n';
  for (int r = 0; r < count; ++r) {
    GenericArray &row_points = *row_at(rows, r);
    for (int i = 0; i < n; ++i) {
      const HomogeneousPoint *p = homogeneous_array_point(row_points, i);
      out << p->stored(0) << ' ' << p->stored(1) << ' ' << p->stored(2);
      if (weighted) out << ' ' << p->weight();
      out << '\n';
    }
  }
  const int entries = knots_.count();
  for (int k = 0; k < entries; ++k) out << *knots_.multiplicity(k) << ' ' << *knots_.value(k) << '\n';
  out.precision(old_precision);
  return out;
}

bool loft_sections_read(std::istream &in, GenericArray &out) {
  int count = 0;
  if (!read_bounded(in, count, 0, LOFT_READ_MAX_SECTIONS)) return false;
  // An array that already has storage is kept, and the new sections go behind its elements.
  if (!out.has_storage()) out = GenericArray(count, &g_loft_section_type, 0);
  for (int i = 0; i < count; ++i) {
    LoftSection section;
    // Sections appended before the failure remain in out, so a false answer does not mean that out
    // is unchanged.
    if (!LoftSection::read(in, section)) return false;
    out.append(&section);
  }
  return true;
}

std::ostream &loft_sections_print(std::ostream &stream, GenericArray &sections) {
  const int count = sections.count();
  stream << count << '\n';
  for (int i = 0; i < count; ++i) static_cast<LoftSection *>(sections.get(i))->print(stream);
  return stream;
}
