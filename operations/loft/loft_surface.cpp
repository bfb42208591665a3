/*
 * Turns chains of half-edges into a surface through them. Each boundary is first joined into one
 * section with its breaks on [0, 1]; the sections are then brought to one degree and skinned, and
 * the result leaves either as a bare surface definition or as a sheet body cut at the breaks. Both
 * drivers run the same steps, so they refuse the same input, and the merged breaks matter only to
 * the body. The functions at the end go the other way, walking a face's loop to fill a boundary
 * that can be lofted.
 */
#include "operations/loft/loft_surface.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "model/objects/argument_checks.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "operations/loft/loft_boundary_section.h"
#include "operations/loft/loft_sheet_body.h"
#include "operations/loft/loft_skin.h"
#include "operations/loft/loft_trace.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/messages/error.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

constexpr double BREAK_ZERO = 0.0;
constexpr double BREAK_ONE = 1.0;
// Turns the first boundary's derivative row, which points into the face beside it, to point
// into the new surface.
constexpr double FIRST_ROW_SIGN = -1.0;
// A ring walk longer than this is a corrupt ring.
constexpr int RING_WALK_LIMIT = 1 << 20;

LoftSection *section_at(GenericArray &sections, int i) { return static_cast<LoftSection *>(sections.get(i)); }

GenericArray half_edge_array(int capacity) {
  return GenericArray(capacity, static_cast<int>(sizeof(HalfEdge *)), 0, nullptr, nullptr, nullptr);
}

// A missing edge counts as having no curve, so one test covers both cases for the chain walk.
bool edge_has_curve(HalfEdge *h) {
  Edge *edge = loft_half_edge_edge(h);
  return edge != nullptr && edge->curve != nullptr;
}

// True when an end of a meets an end of b.
bool sections_meet(LoftSection &a, LoftSection &b) {
  // All four pairings are tried because neighbouring half-edges may run in either orientation.
  const HomogeneousPoint &a0 = a.position(0), &a1 = a.position(a.point_count() - 1);
  const HomogeneousPoint &b0 = b.position(0), &b1 = b.position(b.point_count() - 1);
  return homogeneous_points_coincide(a0, b0) || homogeneous_points_coincide(a0, b1) ||
         homogeneous_points_coincide(a1, b0) || homogeneous_points_coincide(a1, b1);
}

// Section and breaks must turn together, or the breaks would no longer mark the joints. Negated
// values need no moving back to zero: the joins use only differences, and the chain's final
// mapping sets the range.
void reverse_chain_piece(LoftSection &section, KnotArray &breaks) {
  section.reverse();
  breaks.negate();
}

void scale_row(GenericArray &row, double s) {
  for (int i = 0; i < row.count(); ++i) homogeneous_array_point(row, i)->scale_in_place(s);
}

// The caller's boundaries refused before any section is made, so that a refusal changes nothing:
// a NaN tangent scale would pass the zero test and spread NaN through every control point.
void check_boundaries(int count, const LoftBoundary *boundaries) {
  check_int_range(0, INT_MAX, count);
  // Too few boundaries is a null result, not an error, so the array is not looked at and may
  // itself be null.
  if (count < 2) return;
  check_value_given(boundaries);
  for (int i = 0; i < count; ++i) {
    const LoftBoundary &b = boundaries[i];
    check_int_range(0, INT_MAX, b.half_edge_count);
    check_finite(b.tangent_scale);
    // An empty boundary passes without an array; its section stays empty, which later ends the
    // loft with a null result.
    if (b.half_edge_count == 0) continue;
    check_value_given(b.half_edges);
    for (int k = 0; k < b.half_edge_count; ++k)
      if (b.half_edges[k] != nullptr) check_half_edge_arg(b.half_edges[k]);
  }
}

// The shared steps of the two drivers: every boundary's section (derivative rows scaled, the
// first one's turned into the surface), made to agree and skinned; breaks receives the merged
// chain breaks.
bool loft_through_boundaries(SplineSurfaceRef &out, KnotArray &breaks, int count, LoftBoundary *boundaries) {
  loft_trace(LOFT_TRACE_STEPS, "loft: %d boundaries", count);
  check_boundaries(count, boundaries);
  if (count < 2) return false;
  GenericArray sections(count, &g_loft_section_type, 0);
  for (int i = 0; i < count; ++i) {
    const LoftBoundary &b = boundaries[i];
    const bool no_tangency = approx_equal(b.tangent_scale, 0.0, g_resolution);
    LoftChainResult chain;
    loft_chain_section(chain, b.half_edge_count, b.half_edges, b.reversed == 1 ? 1 : 0, no_tangency ? 1 : 0);
    // A boundary without half-edges, or whose half-edge has no edge, gives nothing to loft.
    if (!chain.section.is_filled()) return false;
    // Every chain's breaks already lie on [0, 1], so they can be merged directly: joints at 0.4 in
    // one chain and 0.5 in another cut the surface at both.
    if (i == 0)
      breaks = chain.breaks;
    else
      breaks.merge(chain.breaks);
    LoftSection &section = chain.section;
    if (section.has_row(-1)) {
      GenericArray &row = section.row(-1);
      homogeneous_array_normalise(row);
      if (!no_tangency && !approx_equal(b.tangent_scale, 1.0, g_resolution)) scale_row(row, b.tangent_scale);
      // Skinning reads the derivative of the first section from row 1 and that of the others from
      // row -1, so the first boundary's row changes sides before its sign is turned.
      if (i == 0) {
        section.reverse_rows();
        scale_row(section.row(1), FIRST_ROW_SIGN);
      }
    }
    loft_trace(LOFT_TRACE_STEPS, "loft: boundary %d degree %d, %d points", i, section.degree(),
               section.point_count());
    sections.append(&section);
  }
  // Skinning raises an error for sections of different degrees, so this has to come first. The
  // breaks still carry the degrees of their own chains and are reset to the common one below.
  loft_sections_equalise_degree(sections);
  const int degree = section_at(sections, 0)->degree();
  for (int k = 0; k < breaks.count(); ++k) *breaks.multiplicity(k) = degree;
  loft_sections_make_rational(sections);
  loft_skin(out, sections);
  return out.is_filled();
}

}  // namespace

// The section comes by value, so the release concerns this parameter and the caller goes on using
// its own.
KnotArray &loft_section_breaks(KnotArray &out, LoftSection section) {
  out = KnotArray(2, 0);
  out.append(section.range_start(), section.degree());
  out.append(section.range_end(), section.degree());
  section.release();
  return out;
}

// Starts from the last half-edge and joins the earlier ones to it one by one, keeping the breaks
// in step with each turn or change of order the join reports. The first half-edge is joined last
// and is the one turned when reversed is set.
LoftChainResult &loft_chain_section(LoftChainResult &out, int count, HalfEdge **half_edges, int reversed,
                                    int no_tangency) {
  LoftSection &s = out.section;
  KnotArray &b = out.breaks;
  s.release();
  b = KnotArray(2, 0);
  if (count < 1 || half_edges == nullptr || half_edges[count - 1] == nullptr) return out;
  loft_boundary_section(s, half_edges[count - 1], no_tangency);
  if (!s.is_filled()) return out;
  loft_section_breaks(b, s);
  // With a single half-edge the loop below never runs, so the turn is made here.
  if (count == 1 && reversed) reverse_chain_piece(s, b);
  for (int index = count - 2; index >= 0; --index) {
    if (half_edges[index] == nullptr || !edge_has_curve(half_edges[index])) continue;
    LoftSection s2;
    loft_boundary_section(s2, half_edges[index], no_tangency);
    KnotArray b2;
    loft_section_breaks(b2, s2);
    if (index == 0 && reversed) reverse_chain_piece(s2, b2);
    // A join averages the meeting ends: ends apart would move the boundary unreported.
    if (!sections_meet(s, s2)) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
    const int joined = s.join(s2, 0);
    // The join turned the part gathered so far, so its breaks turn too.
    if (joined & LoftSection::JOIN_REVERSED) b.negate();
    // When the new piece was put in front, the two break lists swap, so that b is the leading one
    // and b2 is what follows.
    if (!(joined & LoftSection::JOIN_APPENDED)) {
      KnotArray earlier = b2;
      b2 = b;
      b = earlier;
    }
    // Slides b2 so that its first break falls on b's last, and skips that shared value. With b {0,
    // 2} and b2 {5, 8} the shift is -3, and b becomes {0, 2, 5}.
    const double shift = *b.value(b.count() - 1) - *b2.value(0);
    for (int k = 1; k < b2.count(); ++k) b.append(*b2.value(k) + shift, *b2.multiplicity(k));
  }
  // The pieces may have had degrees of their own, so each multiplicity is set to that of the
  // joined section before the range is mapped.
  for (int k = 0; k < b.count(); ++k) *b.multiplicity(k) = s.degree();
  b.map_range(s.degree(), BREAK_ZERO, BREAK_ONE);
  return out;
}

SplineSurfaceDef *loft_surface(int count, LoftBoundary *boundaries) {
  SplineSurfaceRef surface;
  KnotArray breaks;
  if (!loft_through_boundaries(surface, breaks, count, boundaries)) return nullptr;
  return new SplineSurfaceDef(surface.take_data());
}

Body *loft_sheet_body(int count, LoftBoundary *boundaries) {
  SplineSurfaceRef surface;
  KnotArray breaks;
  if (!loft_through_boundaries(surface, breaks, count, boundaries)) return nullptr;
  // The chains run along v and the boundaries follow one another in u, so only v is cut: breaks 0,
  // 0.4 and 1 give two strips.
  return loft_sheet_body_from_surface(surface, nullptr, &breaks);
}

GenericArray &loft_half_edge_ring_from(GenericArray &out, HalfEdge *half_edge) {
  out = half_edge_array(8);
  HalfEdge *h = half_edge;
  // The step limit ends a walk that falls into a cycle not containing the first half-edge, such as
  // a, b, c, b, which the other tests would not notice. A null start gives an empty array.
  for (int steps = 0; h != nullptr && steps < RING_WALK_LIMIT; ++steps) {
    out.append(&h);
    if (h->next == nullptr || h->next == h || h->next == half_edge) break;
    h = h->next;
  }
  return out;
}

GenericArray &loft_half_edge_ring_from_int(GenericArray &out, std::intptr_t half_edge) {
  return loft_half_edge_ring_from(out, reinterpret_cast<HalfEdge *>(half_edge));
}

GenericArray &loft_half_edge_chain_of_face(GenericArray &out, Face *face) {
  HalfEdge *start = face->first_loop != nullptr ? face->first_loop->first_half_edge : nullptr;
  if (start == nullptr) return out = half_edge_array(1);
  HalfEdge *first = start;
  // Goes back along previous to the head of an open chain. A closed ring has no head, so the walk
  // ends on coming round to the loop's first half-edge.
  for (int steps = 0; steps < RING_WALK_LIMIT; ++steps) {
    if (first->previous == nullptr || first->previous == first) break;
    first = first->previous;
    if (first == start) break;
  }
  return loft_half_edge_ring_from(out, first);
}

// The zero scale makes a loft only pass through this boundary; set it afterwards for tangency. A
// face without a loop gives a count of 0, for which the loft returns null.
LoftBoundary &loft_boundary_from_face(LoftBoundary &out, Face *face) {
  GenericArray chain;
  loft_half_edge_chain_of_face(chain, face);
  out.half_edge_count = chain.count();
  out.half_edges = new HalfEdge *[chain.count()];
  for (int i = 0; i < chain.count(); ++i) out.half_edges[i] = *static_cast<HalfEdge **>(chain.get(i));
  out.reversed = 0;
  out.tangent_scale = 0.0;
  return out;
}
