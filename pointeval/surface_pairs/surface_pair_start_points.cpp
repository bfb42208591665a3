// The start-point search of the surface-pair problem: branches that touch no boundary (closed
// loops, isolated touching points) are found from the search cells, one cell at a time.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/conic_search.h"
#include "pointeval/surface_pairs/search_cell.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/vector_values.h"

namespace {

// An offset beyond this is no side at all (a domain without one answers unset offsets).
constexpr double BOUNDARY_OFFSET_UNSET = 1.0e10;
// The nearest sides are tested only within this fraction of the parameter ranges.
constexpr double BOUNDARY_OFFSET_REACH = 0.01;

bool longer_than_resolution(const Vector3 &v) { return vec3_length(v) > g_resolution; }

// Both second-order coefficients of the principal form must be negligible together; one large
// coefficient, as along a line of contact, is enough to fail the test.
bool point_like(const Conic2 *c) {
  const DiagonalConic2 &d = c->principal();
  return d.A * d.A + d.C * d.C < g_resolution * g_resolution;
}

// The conic of a point where the two surfaces coincide vanishes to second order.
bool conic_vanishes(const Conic2 *c) {
  return point_like(c) && std::fabs(c->c0) <= g_resolution && conic_gradient_negligible(c) != 0;
}

// A null slot is a branch not yet traced. No more than the first four slots are looked at, and an
// arc with fewer is read only to its end.
bool has_free_branch(const ConicArc *arc) {
  for (std::size_t i = 0; i < 4 && i < arc->slots.size(); ++i)
    if (arc->slots[i] == nullptr) return true;
  return false;
}

}  // namespace

// One near side on which the conic vanishes settles the answer; a side that is unset, too far off
// or has no image in the first surface's parameters is passed over.
int SurfacePairProblem::conic_vanishes_at_boundary(SurfacePointPair &pair, int on_second,
                                                   const Conic2 *conic) {
  SurfacePoint &p = on_second != 0 ? pair.second : pair.first;
  ParamVec2 to_v, to_u;
  p.adaptor->boundary_offsets(&to_v, &to_u, &p);
  for (const ParamVec2 &offset : {to_v, to_u}) {
    if (std::fabs(offset.du) > BOUNDARY_OFFSET_UNSET || std::fabs(offset.dv) > BOUNDARY_OFFSET_UNSET)
      continue;
    // Only a side near in its own surface's parameters can be met by the local conic.
    const ParamBox &box = p.adaptor->box;
    // Both components must be small against their own range: with a u range of length 2, a du of
    // 0.02 still passes and 0.03 does not.
    if (std::fabs(offset.du) > BOUNDARY_OFFSET_REACH * box.u.length() ||
        std::fabs(offset.dv) > BOUNDARY_OFFSET_REACH * box.v.length())
      continue;
    ParamVec2 own = offset;
    if (on_second != 0) {
      // The second surface's offset carried through space into the first surface's parameters.
      p.evaluate(1);
      Vector3 step;
      vec3_add(step, vector_values::scaled(offset.du, p.Su), vector_values::scaled(offset.dv, p.Sv));
      Param2 d;
      pair.first.param_direction(d, step);
      if (d.u == g_unset_double) continue;
      own = ParamVec2(d.u, d.v);
    }
    // An offset is a difference, so it is divided by the lengths alone and the low ends play no
    // part: du 0.02 with u_len 4 becomes 0.005.
    const ParamVec2 x(own.du / u_len, own.dv / v_len);
    if (conic_vanishes_at_offset(conic, x) != 0) return 1;
  }
  return 0;
}

SearchCell *SurfacePairProblem::add_search_cell(SurfaceSplitNode *a, SurfaceSplitNode *b, int singular) {
  // The non-throwing new lets a failed allocation come back as null, with the cell list still
  // untouched.
  SearchCell *cell = new (std::nothrow) SearchCell(this);
  if (cell == nullptr) return nullptr;
  ParamBox box_a, box_b;
  a->param_box(&box_a);
  b->param_box(&box_b);
  // The nodes' boxes are mapped through their piece to the surface's own parameters first, because
  // to_normalised_box below expects real parameters.
  cell->first_box = map_node_box_to_surface(pair_conic.pair.first.adaptor->surface, a->piece, box_a);
  cell->second_box = map_node_box_to_surface(pair_conic.pair.second.adaptor->surface, b->piece, box_b);
  Box3 space_a, space_b;
  a->box(&space_a);
  b->box(&space_b);
  cell->space_box = space_a.intersect_in_place(&space_b);
  cell->normalised_box = to_normalised_box(cell->first_box);
  cell->singular = singular;
  // Linked in only once filled. The newest cell becomes the head, so next_start_point meets it
  // first.
  cell->next = cells;
  cells = cell;
  return cell;
}

// Each call walks from the head of the list again and relies on the processed marks to resume. A
// cell is marked before it is tried, so one that fails is not retried and the calls come to an
// end.
int SurfacePairProblem::next_start_point() {
  SurfacePointPair &pair = pair_conic.pair;
  SurfacePoint &first = pair.first, &second = pair.second;
  const bool both_parametric =
      first.adaptor->surface->is_parametric() != 0 && second.adaptor->surface->is_parametric() != 0;
  for (DomainCell *c = cells; c != nullptr; c = c->next) {
    if (c->processed != 0) continue;
    c->processed = 1;
    SearchCell *cell = dynamic_cast<SearchCell *>(c);
    if (cell == nullptr) continue;
    // The working pair is reused from cell to cell, so a tangent set for an earlier position must
    // not survive.
    pair.clear_tangent();
    start_point_in_cell(&first, &cell->space_box, &cell->first_box);
    start_point_in_cell(&second, &cell->space_box, &cell->second_box);
    Conic2 *found = nullptr;
    if (both_parametric) {
      // A failed relaxation gets one second chance, from the first point and its foot on the
      // second surface; another failure gives the cell up.
      if (pair.relax(pair.midpoint()) == 0) {
        first.evaluate(0);
        second.foot_point_newton(first.position);
        if (pair.relax(pair.midpoint()) == 0) continue;
      }
      if (local_conic() == 0) continue;
      found = &pair_conic;
    } else {
      // A point known only by its position has no parameters yet, and the box test and clamp below
      // need them.
      if (first.uv.u == g_unset_double && first.level >= 0) first.locate(first.position);
      if (!cell->first_box.contains_param(first.uv))
        first.set_param(param_box_clamp(cell->first_box, first.uv));
      first.evaluate(0);
      // If projecting the first point fails or gives no conic, the roles are swapped: the second
      // point is projected onto the first surface, must land inside the cell's box, and is then
      // projected back.
      if (second.foot_point_newton(first.position) == 0 || local_conic() == 0) {
        second.evaluate(0);
        if (first.foot_point_newton(second.position) == 0) continue;
        if (!cell->first_box.contains_param(first.uv)) continue;
        first.evaluate(0);
        if (second.foot_point_newton(first.position) == 0 || local_conic() == 0) continue;
      }
      found = find_curve_point(&pair_conic, &cell->normalised_box);
      if (found == nullptr) continue;
    }
    // Once the count is -1 it stays there. A conic that does not vanish disproves coincidence only
    // where all four first derivatives have length; at a degenerate point such as a pole it leaves
    // the count alone.
    if (coincidence_count >= 0) {
      if (conic_vanishes(found)) {
        ++coincidence_count;
      } else {
        first.evaluate(1);
        second.evaluate(1);
        if (longer_than_resolution(first.Su) && longer_than_resolution(first.Sv) &&
            longer_than_resolution(second.Su) && longer_than_resolution(second.Sv))
          coincidence_count = -1;
      }
    }
    // With neither gradient nor second-order terms the conic gives no direction to trace in,
    // whatever its constant term.
    if (conic_gradient_negligible(found) != 0 && point_like(found)) continue;
    if (both_strictly_inside(found) == 0 || conic_vanishes_at_boundary(pair, 0, found) != 0 ||
        conic_vanishes_at_boundary(pair, 1, found) != 0)
      continue;
    // The point may have moved out of the cell that produced it. The cell now holding it is
    // claimed and marked, so the same place is not searched twice; if that cell was already
    // processed, the point is dropped.
    DomainCell *claim = nullptr;
    if (cell->contains(found) != 0) {
      claim = cell;
    } else if (DomainCell *other = cell_of_point(found)) {
      if (other->processed != 0) continue;
      other->processed = 1;
      claim = other;
    }
    if (claim != nullptr && claim->wants_singular_search() != 0) {
      // The singular search can move the working pair, so this copy serves both the boundary tests
      // on the result and the return to the ordinary start point when no singular point is
      // accepted.
      const SurfacePairConic before = pair_conic;
      ParamBox search_box;
      claim->box(&search_box);
      search_box.unite(ParamBox(found->origin));
      patient = 0;
      Conic2 *s = find_singular_point(found, &search_box);
      // Put back before the result is examined, so that none of the exits below leaves it at 0.
      patient = 1;
      // A singular point of the conic lies on the intersection only if its constant term vanishes
      // too; otherwise the ordinary point is used.
      if (s != nullptr && std::fabs(s->c0) <= g_resolution) {
        SurfacePairConic *singular = static_cast<SurfacePairConic *>(s);
        if (both_strictly_inside(s) == 0 || conic_vanishes_at_boundary(singular->pair, 0, &before) != 0 ||
            conic_vanishes_at_boundary(singular->pair, 1, &before) != 0)
          continue;
        const DiagonalConic2 &d = s->principal();
        // Coefficients of like sign, say A = 2 and C = 3, make the form zero at the origin alone.
        // With A = 2 and C = -3 it vanishes along two crossing lines, and the point is filed as an
        // arc with branches.
        if (std::fabs(d.A) >= g_direction_tolerance && std::fabs(d.C) >= g_direction_tolerance &&
            d.A * d.C > 0.0) {
          // An elliptic point: the surfaces touch there and nowhere near.
          add_isolated_point(s, g_unset_double);
          continue;
        }
        ConicArc *arc = add_conic(s, g_unset_double);
        if (arc != nullptr && has_free_branch(arc)) return 1;
        continue;
      }
      pair_conic = before;
      found = &pair_conic;
    }
    // A null result means no start was filed, so the walk goes on to the next cell.
    if (add_point(found, g_unset_double) != nullptr) return 1;
  }
  return 0;
}
