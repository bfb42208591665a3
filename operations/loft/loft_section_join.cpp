// Joining loft sections end to end, and the operations that make an array of sections agree
// in range, knots, degree and rational form.

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

// Nothing checks the cast, so each entry of rows must itself be a GenericArray.
GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }
LoftSection *section_at(GenericArray &sections, int i) { return static_cast<LoftSection *>(sections.get(i)); }

// The two meeting points become their mean.
constexpr double JOINT_FACTOR = 0.5;
constexpr double NORMAL_RANGE_START = 0.0;
constexpr double NORMAL_RANGE_END = 1.0;

bool net_is_weighted(GenericArray &rows) { return homogeneous_net_is_weighted(rows) != 0; }

// Adds and halves homogeneous values, so the result is the true midpoint only where both weights
// agree; join therefore matches the weights at the joint before it calls this.
HomogeneousPoint mean_of(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  HomogeneousPoint sum, out;
  homogeneous_point_sum(sum, a, b);
  homogeneous_point_scaled(out, sum, JOINT_FACTOR);
  return out;
}

// Every entry of a in b with at least its multiplicity: refining to b adds nothing.
bool knots_within(KnotArray &a, KnotArray &b) {
  // The loop walks both arrays in step, so differing counts have to be ruled out first.
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!approx_equal(*a.value(i), *b.value(i), g_resolution) || *a.multiplicity(i) < *b.multiplicity(i)) return false;
  return true;
}

}  // namespace

// Extends this section by b_in, which stays unchanged because a copy is worked on. With
// keep_orientation nonzero, b goes after this section's end untested; otherwise coinciding ends
// decide, and it is this section that gets reversed, not b. A result of 0 stands both for an
// unfilled section and for b placed in front without reversal, so check is_filled first to tell
// them apart.
int LoftSection::join(LoftSection &b_in, int keep_orientation) {
  if (!is_filled() || !b_in.is_filled()) return 0;
  LoftSection b(b_in);
  // Private rows and knots, so neither section's sharers see the edits.
  GenericArray own_rows;
  rows.unshare(own_rows);
  rows = own_rows;
  KnotArray own_knots;
  knots_.clone(own_knots);
  knots_ = own_knots;
  // Degrees are matched before b's rows are taken out below, since elevate_degree replaces rows
  // and knots. With degrees 2 and 3, the first is raised by 1 and the other call is skipped.
  if (degree_ < b.degree_) elevate_degree(b.degree_ - degree_);
  if (b.degree_ < degree_) b.elevate_degree(degree_ - b.degree_);
  GenericArray b_rows;
  b.rows.unshare(b_rows);
  const bool a_weighted = net_is_weighted(rows), b_weighted = net_is_weighted(b_rows);
  // Points of the two nets are about to be averaged and mixed in one row, so either both carry
  // weights or neither does.
  if (a_weighted && !b_weighted) homogeneous_net_add_weights(b_rows);
  if (b_weighted && !a_weighted) homogeneous_net_add_weights(rows);
  bool reversed = false, appended = true;
  if (keep_orientation == 0) {
    const int na = point_count(), nb = b.point_count();
    const HomogeneousPoint &a0 = position(0), &a1 = position(na - 1);
    GenericArray &b_positions = *row_at(b_rows, b.position_row_);
    const HomogeneousPoint &b0 = *homogeneous_array_point(b_positions, 0);
    const HomogeneousPoint &b1 = *homogeneous_array_point(b_positions, nb - 1);
    // Appending after this section's end is the default; the last test that holds wins.
    if (homogeneous_points_coincide(a0, b0)) {
      reversed = true;
      appended = true;
    }
    if (homogeneous_points_coincide(a1, b1)) {
      reversed = true;
      appended = false;
    }
    // If the two sections form a ring, this test holds as well as the default, and b goes in
    // front.
    if (homogeneous_points_coincide(a0, b1)) {
      reversed = false;
      appended = false;
    }
  }
  // Must come before the joint points and the knot range are read, as both depend on the
  // direction.
  if (reversed) reverse();
  const int na = point_count(), nb = b.point_count();
  const int row_total = rows.count() < b_rows.count() ? rows.count() : b_rows.count();
  // A rational curve is unchanged by a common factor of its weights: match them at the joint.
  {
    const HomogeneousPoint &a_joint = position(appended ? na - 1 : 0);
    const HomogeneousPoint &b_joint =
        *homogeneous_array_point(*row_at(b_rows, b.position_row_), appended ? 0 : nb - 1);
    const double wa = a_joint.weight();
    // Example: weight 2 here and 1 in b give 0.5, and every row is scaled by it so derivative rows
    // stay in step with the positions. A zero weight leaves the rows alone instead of dividing by
    // it.
    const double ratio = wa != 0.0 ? b_joint.weight() / wa : 1.0;
    if (!approx_equal(ratio, 1.0, g_resolution)) {
      for (int r = 0; r < rows.count(); ++r) {
        GenericArray &row = *row_at(rows, r);
        for (int i = 0; i < row.count(); ++i) {
          HomogeneousPoint scaled;
          homogeneous_point_scaled(scaled, *homogeneous_array_point(row, i), ratio);
          *homogeneous_array_point(row, i) = scaled;
        }
      }
    }
  }
  KnotArray &bk = b.knots_;
  const double a_first = *knots_.value(0), a_last = *knots_.value(knots_.count() - 1);
  const int b_entries = bk.count();
  if (appended) {
    for (int r = 0; r < row_total; ++r) {
      GenericArray &row = *row_at(rows, r);
      GenericArray &b_row = *row_at(b_rows, r);
      *homogeneous_array_point(row, na - 1) = mean_of(*homogeneous_array_point(row, na - 1), *homogeneous_array_point(b_row, 0));
      // Starts at 1 because b's point 0 is already blended into the joint: 4 and 5 points give 8.
      for (int i = 1; i < nb; ++i) row.append(homogeneous_array_point(b_row, i));
    }
    // b keeps its parameters and this section is shifted to end where b starts, its length
    // unchanged: [0, 2] before a b starting at 5 becomes [3, 5].
    const double b_first = *bk.value(0);
    knots_.map_range(degree_, b_first - (a_last - a_first), b_first);
    // b's first knot is left out, as this section's last knot already stands at that value.
    for (int i = 1; i < b_entries; ++i) knots_.append(*bk.value(i), *bk.multiplicity(i));
  } else {
    for (int r = 0; r < row_total; ++r) {
      GenericArray &row = *row_at(rows, r);
      GenericArray &b_row = *row_at(b_rows, r);
      *homogeneous_array_point(row, 0) = mean_of(*homogeneous_array_point(row, 0), *homogeneous_array_point(b_row, nb - 1));
      // Inserting at index 0 from nb - 2 downwards leaves b's points in their own order ahead of
      // the joint.
      for (int i = nb - 2; i >= 0; --i) homogeneous_array_insert_copy(row, *homogeneous_array_point(b_row, i), 0);
    }
    const double b_last = *bk.value(b_entries - 1);
    knots_.map_range(degree_, b_last, b_last + (a_last - a_first));
    // These values lie below the ones already held, so this relies on append placing a knot by
    // value. b's last knot is the joint and is skipped.
    for (int i = 0; i + 1 < b_entries; ++i) knots_.append(*bk.value(i), *bk.multiplicity(i));
  }
  const int n = point_count();
  const bool ends_meet = homogeneous_points_equal(position(0), position(n - 1)) != 0;
  // The end positions already agree here; the other rows get a common end value so that they match
  // across the seam too.
  if (ends_meet) {
    for (int r = 0; r < rows.count(); ++r) {
      if (r == position_row_) continue;
      GenericArray &row = *row_at(rows, r);
      const HomogeneousPoint joint = mean_of(*homogeneous_array_point(row, 0), *homogeneous_array_point(row, n - 1));
      *homogeneous_array_point(row, 0) = joint;
      *homogeneous_array_point(row, n - 1) = joint;
    }
  }
  closed_ = ends_meet ? 1 : 0;
  return (reversed ? JOIN_REVERSED : 0) | (appended ? JOIN_APPENDED : 0);
}

// Maps each filled section's knots onto [0, 1], so a knot at 3 in [2, 6] becomes 0.25. The work is
// done on a clone, so other holders of the knots keep their values.
void loft_sections_normalise_params(GenericArray &sections) {
  const int count = sections.count();
  for (int i = 0; i < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    if (!s.is_filled()) continue;
    KnotArray own;
    s.knots().clone(own);
    own.map_range(s.degree(), NORMAL_RANGE_START, NORMAL_RANGE_END);
    s.knots() = own;
  }
}

// Expects equal degrees: raising the degree afterwards adds to multiplicities and would pull the
// knots apart again. The merge runs over all sections before any is refined, or early ones would
// miss later knots.
KnotArray &loft_sections_common_knots(GenericArray &sections, KnotArray &out) {
  const int count = sections.count();
  if (count == 0) return out;
  loft_sections_normalise_params(sections);
  KnotArray merged;
  section_at(sections, 0)->knots().clone(merged);
  for (int i = 1; i < count; ++i) merged.merge(section_at(sections, i)->knots());
  // A section already on the merged knots is left as it is: refining a closed one unwraps it.
  for (int i = 0; i < count; ++i)
    if (!knots_within(section_at(sections, i)->knots(), merged)) section_at(sections, i)->refine(merged);
  // Taken from the refined section rather than from merged, because insertion stops multiplicities
  // at the degree.
  section_at(sections, 0)->knots().clone(out);
  return out;
}

// Degrees 1, 3 and 2 are raised by 2, 0 and 1. An empty array gives 0.
int loft_sections_equalise_degree(GenericArray &sections) {
  const int count = sections.count();
  int highest = 0;
  for (int i = 0; i < count; ++i) highest = max_int(highest, section_at(sections, i)->degree());
  for (int i = 0; i < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    s.elevate_degree(highest - s.degree());
  }
  return highest;
}

// Gathers control point j of every row, section by section: three sections of two rows give six
// points. Every row must hold more than j points, so the sections need matching degrees and knots
// first.
GenericArray &loft_sections_column(GenericArray &sections, GenericArray &out, int j) {
  const int count = sections.count();
  GenericArray column;
  homogeneous_point_array(column, 0, count + 2);
  for (int i = 0; i < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    for (int r = 0; r < s.row_count(); ++r) column.append(homogeneous_array_point(*row_at(s.rows_array(), r), j));
  }
  out = column;
  return out;
}

bool loft_sections_make_rational(GenericArray &sections) {
  const int count = sections.count();
  bool any = false;
  for (int i = 0; i < count; ++i) any = any || net_is_weighted(section_at(sections, i)->rows_array());
  // With no weighted section, nothing is touched.
  if (!any) return false;
  for (int i = 0; i < count; ++i) {
    LoftSection &s = *section_at(sections, i);
    GenericArray own;
    s.rows_array().unshare(own);
    homogeneous_net_add_weights(own);
    s.rows_array() = own;
  }
  return true;
}
