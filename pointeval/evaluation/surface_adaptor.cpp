// The adaptor base: box and periodicity from the surface, the collapsed sides; and the adaptor
// of the kinds without boundary.

#include "pointeval/evaluation/surface_adaptor.h"

#include <cmath>
#include <vector>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/split_tree_constants.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/box3.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

// Keeps what the point layer knows about one surface over one parameter box: periodicity,
// collapsed sides and a split tree. The constructor settles box and periodic flags; the side list
// and the tree are made on request, owned by the adaptor and dropped when another adaptor is
// assigned to it. For surfaces without boundary the tree comes from sampling the surface on a
// grid, interpolating a spline through the samples and doubling the grid until the spline is close
// enough or the grid reaches its limit.
DegenerateSideList::~DegenerateSideList() {
  while (first != nullptr) {
    DegenerateSide *next = first->next;
    delete first;
    first = next;
  }
}

void DegenerateSideList::append(int kind, const Param2 &param, const Point3 &point) {
  DegenerateSide *side = new DegenerateSide;
  side->kind = kind;
  side->param = param;
  side->point = point;
  // end points at the link to fill, so an empty list needs no case of its own: the loop then stops
  // at once on first itself.
  DegenerateSide **end = &first;
  while (*end != nullptr) end = &(*end)->next;
  *end = side;
  ++count;
}

SurfaceAdaptor::SurfaceAdaptor(const SurfaceDef *surface_, const ParamBox *box_)
    : surface(surface_) {
  if (box_ == nullptr) {
    surface->param_box(&box, nullptr);
    if (surface->is_periodic_u() != 0) periodic_flags |= ADAPTOR_PERIODIC_U;
    if (surface->is_periodic_v() != 0) periodic_flags |= ADAPTOR_PERIODIC_V;
    return;
  }
  box = *box_;
  // With a period of 2 pi, a box from 0 to pi differs from it by pi and gets no flag, although the
  // surface itself is periodic.
  if (surface->is_periodic_u() != 0 &&
      std::fabs(box.u.length() - surface->period_u()) <= g_resolution)
    periodic_flags |= ADAPTOR_PERIODIC_U;
  if (surface->is_periodic_v() != 0 &&
      std::fabs(box.v.length() - surface->period_v()) <= g_resolution)
    periodic_flags |= ADAPTOR_PERIODIC_V;
}

SurfaceAdaptor &SurfaceAdaptor::operator=(const SurfaceAdaptor &other) {
  if (this == &other) return *this;
  surface = other.surface;
  box = other.box;
  periodic_flags = other.periodic_flags;
  delete split_tree;
  split_tree = nullptr;
  delete degenerate_sides;
  degenerate_sides = nullptr;
  // Cleared together with the list, or collect_degenerate_sides would return at once and the new
  // box would never get its sides.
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
    // The whole side maps to one point, so its middle gives the position for all of it.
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

int AnalyticSurfaceAdaptor::boundary_of_point(int *first, int *second, SurfacePoint *, double) {
  *first = -1;
  *second = -1;
  return 0;
}

namespace {

double distance_between(const Point3 &a, const Point3 &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool bounded(const Interval &range) {
  // A NaN bound or an empty range already fails the first comparison; the two limits themselves
  // count as unbounded.
  return range.high > range.low && range.low > SURFACE_NO_RANGE_LOW &&
         range.high < SURFACE_NO_RANGE_HIGH && std::isfinite(range.low) &&
         std::isfinite(range.high);
}

}  // namespace

SurfaceSplitNode *AnalyticSurfaceAdaptor::build_split_tree(const Box3 *region) {
  ParamBox domain;
  surface->param_box(&domain, region);
  if (!bounded(domain.u) || !bounded(domain.v)) return nullptr;
  auto at = [&](double su, double sv) {
    const Param2 uv(domain.u.low + su * domain.u.length(), domain.v.low + sv * domain.v.length());
    Point3 p;
    surface->evaluate(&uv, &p, nullptr, nullptr);
    return p;
  };
  // Runs with 4, 8, 16, 32 and at most 64 cells a side; a pass that misses the tolerance throws
  // its spline away and samples afresh.
  for (int cells = ANALYTIC_TREE_FIRST_CELLS;; cells *= 2) {
    const int n = cells + 1;
    std::vector<Point3> grid(static_cast<size_t>(n * n));
    Box3 spread;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const Point3 p = at(static_cast<double>(r) / cells, static_cast<double>(c) / cells);
        // The u index r runs fastest in the array handed to interpolate_grid.
        grid[static_cast<size_t>(c * n + r)] = p;
        spread.unite(Box3(p));
      }
    SplineSurfaceData *piece =
        SplineSurfaceData::interpolate_grid(n, n, grid.data(), nullptr, nullptr, nullptr, nullptr);
    if (piece == nullptr) return nullptr;
    // The grid's indices are its parameters: map them onto the surface's.
    SplineSurfaceData::map_u_range(domain.u.low, domain.u.high, piece);
    SplineSurfaceData::map_v_range(domain.v.low, domain.v.high, piece);
    double deviation = 0.0;
    for (int r = 0; r < cells; ++r)
      for (int c = 0; c < cells; ++c) {
        // The fit passes through the grid points, so its error is measured midway between them.
        const double su = (r + 0.5) / cells, sv = (c + 0.5) / cells;
        Point3 fitted;
        SplineSurfaceData::point_at(
            fitted,
            Param2(domain.u.low + su * domain.u.length(), domain.v.low + sv * domain.v.length()),
            piece);
        deviation = std::fmax(deviation, distance_between(fitted, at(su, sv)));
      }
    Point3 low, high;
    const double tolerance =
        ANALYTIC_TREE_TOLERANCE_SHARE * distance_between(spread.low_corner(low), spread.high_corner(high));
    // The tolerance follows the size of the surface: a diagonal of 100 allows 0.01. At 64 cells
    // the second test holds, 128 being past the limit, so the last spline is taken whatever its
    // deviation and the loop ends.
    if (deviation <= tolerance || cells * 2 > ANALYTIC_TREE_MAX_CELLS) {
      // The former root is freed here, so pointers to it end with this call. The new node is given
      // the piece, which is therefore not destroyed on this path.
      delete split_tree;
      split_tree = new SurfaceSplitNode(piece);
      split_tree->margin = deviation;
      return split_tree;
    }
    SplineSurfaceData::destroy(&piece);
  }
}
