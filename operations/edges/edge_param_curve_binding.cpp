/*
 * Moves parameter curves between an edge's spline curve and the half-edges round it. Binding
 * collects up to two parameter curves with their surfaces, builds a new curve definition from them
 * and makes the half-edges refer to it by number. Owning goes round the same ring and replaces
 * each such reference with a definition of its own. Both leave an edge without a spline curve as
 * it is.
 */
#include "operations/edges/edge_param_curve_binding.h"

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// The curve surfaces a parameter curve can bind to: one per face side.
constexpr int BOUND_SURFACES = 2;

// The type code test is what makes the cast valid. A missing half-edge, edge or curve gives null
// just like a curve of another kind.
SplineCurve *spline_curve_of(const HalfEdge *half_edge) {
  const Edge *edge = half_edge != nullptr ? half_edge->edge : nullptr;
  CurveEntity *curve = edge != nullptr ? edge->curve : nullptr;
  if (curve == nullptr || curve->type_code(0) != g_type_spline_curve) return nullptr;
  return static_cast<SplineCurve *>(curve);
}

const SurfaceDef *face_surface_of(const HalfEdge *half_edge) {
  const Loop *loop = half_edge->loop();
  const Face *face = loop != nullptr ? loop->face : nullptr;
  return face != nullptr && face->surface != nullptr ? face->surface->definition() : nullptr;
}

}  // namespace

void edge_bind_curve_to_faces(HalfEdge *half_edge, double fit_tolerance) {
  if (fit_tolerance == 0.0) return;
  SplineCurve *curve = spline_curve_of(half_edge);
  if (curve == nullptr || curve->spline_definition() == nullptr) return;
  const SplineCurveDef *old_def = curve->spline_definition();
  const SurfaceDef *surfaces[BOUND_SURFACES] = {nullptr, nullptr};
  ParamCurveData *param_splines[BOUND_SURFACES] = {nullptr, nullptr};
  // Released unless the new definition takes them over.
  struct HeldSplines {
    // Points at the array itself rather than at copies of its entries, so clearing the entries
    // later also ends the duty to release them.
    ParamCurveData **splines;
    ~HeldSplines() {
      for (int i = 0; i < BOUND_SURFACES; ++i) ParamCurveData::destroy(&splines[i]);
    }
  } held{param_splines};
  int taken = 0;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *member = half_edge; member != nullptr && taken < BOUND_SURFACES;) {
    ring.step();
    if (member->param_curve != nullptr) {
      ParamCurveDef effective;
      // Read before set_reference, which replaces the definition this one is taken from.
      member->param_curve->definition(&effective);
      surfaces[taken] = face_surface_of(member);
      param_splines[taken] = ParamCurveData::copy(effective.spline());
      // Only the difference in sense is stored, because the new curve definition is given the old
      // one's sense below: two reversed curves give 0, one reversed and one not give 1.
      const int reversed = effective.is_reversed() != old_def->is_reversed() ? 1 : 0;
      const ParamVec2 no_offset(0.0, 0.0);
      // Counted up before set_reference because references are numbered from 1 while the arrays
      // start at 0. Number 0 is left to mean no reference, as edge_own_param_curves reads it.
      ++taken;
      // Another half-edge sharing the entity keeps what it has.
      member->unshare_param_curve();
      member->param_curve->set_reference(curve, taken, reversed, &no_offset);
    }
    member = member->partner;
    if (member == half_edge) break;
  }
  SplineCurveDef bound(SplineCurveData::copy(old_def->spline()), fit_tolerance, surfaces[0], surfaces[1],
                       param_splines[0], param_splines[1]);
  // The new definition owns the splines from here on, and without this line held would release
  // them a second time.
  param_splines[0] = param_splines[1] = nullptr;
  // The spline data was copied without its sense, which is restored here so that the edge's curve
  // keeps its direction.
  if (old_def->is_reversed()) bound.reverse();
  curve->set_definition(&bound);
}

void edge_own_param_curves(HalfEdge **half_edge) {
  HalfEdge *first = *half_edge;
  SplineCurve *curve = spline_curve_of(first);
  if (curve == nullptr) return;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *member = first; member != nullptr;) {
    ring.step();
    ParamCurveEntity *param_curve = member->param_curve;
    // A parameter curve that is no reference, or that refers to a different curve, is left alone.
    if (param_curve != nullptr && param_curve->reference_index() != 0 && param_curve->referenced_curve() == curve) {
      // The effective definition: the curve's parameter curve of that number with the reference's
      // sense and offset, so that owning it moves nothing.
      ParamCurveDef own;
      // Goes through a local because the effective definition is worked out from the reference
      // that set_definition then replaces.
      param_curve->definition(&own);
      param_curve->set_definition(&own);
    }
    member = member->partner;
    if (member == first) break;
  }
}
