// The adaptor base: box and periodicity from the surface, the collapsed sides; and the adaptor
// of the kinds without boundary.

#include "pointeval/surface_adaptor.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/surface_split_node.h"
#include "pointeval/unset_value.h"
#include "runtime/tolerance.h"

DegenerateSideList::~DegenerateSideList() {
  while (first != nullptr) {
    DegenerateSide *next = first->next;
    delete first;
    first = next;
  }
}

// The walk goes by the address of each link rather than by node, so an empty list and the tail of
// a filled one are handled alike and the sides keep the order in which they were appended.
void DegenerateSideList::append(int kind, const Param2 &param, const Point3 &point) {
  DegenerateSide *side = new DegenerateSide;
  side->kind = kind;
  side->param = param;
  side->point = point;
  DegenerateSide **end = &first;
  while (*end != nullptr) end = &(*end)->next;
  *end = side;
  ++count;
}

// Without a box the surface supplies its own, and its periodic directions are flagged as they are.
// A given box counts as periodic in a direction only when it spans one full period to within
// g_resolution: with period 6.28, a box of length 3.14 leaves the flag clear.
SurfaceAdaptor::SurfaceAdaptor(const SurfaceDef *surface_, const ParamBox *box_)
    : surface(surface_) {
  if (box_ == nullptr) {
    surface->param_box(&box, nullptr);
    if (surface->is_periodic_u() != 0) periodic_flags |= ADAPTOR_PERIODIC_U;
    if (surface->is_periodic_v() != 0) periodic_flags |= ADAPTOR_PERIODIC_V;
    return;
  }
  box = *box_;
  if (surface->is_periodic_u() != 0 &&
      std::fabs(box.u.length() - surface->period_u()) <= g_resolution)
    periodic_flags |= ADAPTOR_PERIODIC_U;
  if (surface->is_periodic_v() != 0 &&
      std::fabs(box.v.length() - surface->period_v()) <= g_resolution)
    periodic_flags |= ADAPTOR_PERIODIC_V;
}

// The split tree and the side list are owned here, so they are deleted and not shared with other,
// which would free them a second time. Clearing sides_collected lets collect_degenerate_sides run
// again for the new box. Self-assignment has to leave early, or it would throw away its own tree
// and list.
SurfaceAdaptor &SurfaceAdaptor::operator=(const SurfaceAdaptor &other) {
  if (this == &other) return *this;
  surface = other.surface;
  box = other.box;
  periodic_flags = other.periodic_flags;
  delete split_tree;
  split_tree = nullptr;
  delete degenerate_sides;
  degenerate_sides = nullptr;
  sides_collected = 0;
  return *this;
}

SurfaceAdaptor::~SurfaceAdaptor() {
  delete split_tree;
  delete degenerate_sides;
}

int SurfaceAdaptor::u_low_degenerate() const { return surface->is_degenerate_at_u(box.u.low); }
int SurfaceAdaptor::u_high_degenerate() const { return surface->is_degenerate_at_u(box.u.high); }
int SurfaceAdaptor::v_low_degenerate() const { return surface->is_degenerate_at_v(box.v.low); }
int SurfaceAdaptor::v_high_degenerate() const { return surface->is_degenerate_at_v(box.v.high); }

void SurfaceAdaptor::collect_degenerate_sides() {
  // Once per box: a second run would list every side twice.
  if (sides_collected != 0) return;
  // Set before any side is tested, so a box without collapsed sides is not tested again either;
  // degenerate_sides then stays null.
  sides_collected = 1;
  const double u_mid = 0.5 * (box.u.low + box.u.high);
  const double v_mid = 0.5 * (box.v.low + box.v.high);
  struct Side {
    int kind;
    int (SurfaceAdaptor::*test)() const;
    Param2 middle;
  };
  const Side sides[] = {
      {DEGENERATE_U_LOW, &SurfaceAdaptor::u_low_degenerate, Param2(box.u.low, v_mid)},
      {DEGENERATE_U_HIGH, &SurfaceAdaptor::u_high_degenerate, Param2(box.u.high, v_mid)},
      {DEGENERATE_V_LOW, &SurfaceAdaptor::v_low_degenerate, Param2(u_mid, box.v.low)},
      {DEGENERATE_V_HIGH, &SurfaceAdaptor::v_high_degenerate, Param2(u_mid, box.v.high)},
  };
  for (const Side &side : sides) {
    if ((this->*side.test)() == 0) continue;
    Point3 point;
    // A collapsed side is a single point in space, so evaluating the middle of its free parameter
    // stands for the whole side.
    surface->evaluate(&side.middle, &point, nullptr, nullptr);
    if (degenerate_sides == nullptr) degenerate_sides = new DegenerateSideList;
    degenerate_sides->append(side.kind, side.middle, point);
  }
}

void AnalyticSurfaceAdaptor::boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side,
                                              SurfacePoint *) {
  *to_v_side = ParamVec2(g_unset_double, g_unset_double);
  *to_u_side = ParamVec2(g_unset_double, g_unset_double);
}

// The result 0 with both indices -1 reports no boundary; stretch_boundary_index, for one, answers
// it with -1.
int AnalyticSurfaceAdaptor::boundary_of_point(int *first, int *second, SurfacePoint *, double) {
  *first = -1;
  *second = -1;
  return 0;
}
