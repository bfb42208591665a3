// Split trees of spline surfaces: lazy splits, normal cones, bounding half-spaces, start
// parameters and the clipping of curve segments to a piece.

#include "pointeval/evaluation/surface_split_node.h"

#include <cmath>
#include <memory>
#include <vector>

#include "pointeval/evaluation/curve_segment.h"
#include "pointeval/evaluation/curve_split_node.h"
#include "pointeval/evaluation/split_search_services.h"
#include "pointeval/evaluation/split_tree_constants.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// The order the hull planes are clipped in: the plane the segment lies farthest beyond first.
// Kept between calls, since neighbouring segments tend to leave through the same planes.
int g_hull_plane_order[SPLIT_NODE_HULL_PLANES] = {0, 1, 2, 3, 4, 5};
// Nesting of clip_segment, which clips the parts of a split segment again.
int g_clip_depth = 0;

Vector3 minus(const Point3 &a, const Point3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

Point3 control_point(const SplineSurfaceData *s, int i, int j) {
  Point3 p;
  double weight = 1.0;
  int rational = 0, dimension = 3;
  SplineSurfaceData::control_point(s, i, j, &p, &weight, &rational, &dimension);
  return p;
}

// A unit vector across axis: v made perpendicular to it, or any perpendicular when v is along it.
UnitVector3 across(const UnitVector3 &axis, const Vector3 &v) {
  Vector3 w;
  vec3_sub(w, v, Vector3(vec3_dot(v, axis) * axis.x, vec3_dot(v, axis) * axis.y,
                         vec3_dot(v, axis) * axis.z));
  // The threshold grows with v but never falls below g_direction_tolerance itself: a v of length
  // 1000 must leave more than 1000 times it, a v of length 0.01 at least the plain value. A zero v
  // always goes on to the helper.
  if (vec3_length(w) > g_direction_tolerance * std::fmax(1.0, vec3_length(v)))
    return UnitVector3(w);
  // The helper is never close to the axis. With |axis.x| below 0.6 the cross product is longer
  // than 0.8; otherwise |axis.y| is at most 0.8 and the length is at least 0.6, so normalising it
  // is well conditioned.
  const Vector3 helper = std::fabs(axis.x) < 0.6 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
  Vector3 c;
  vec3_cross(c, axis, helper);
  return UnitVector3(c);
}

// The span boundaries of a piece in u (v): t(0) .. t(n).
std::vector<double> span_boundaries(const SplineSurfaceData *piece, bool in_u) {
  const int n = in_u ? piece->surface->span_count_u : piece->surface->span_count_v;
  std::vector<double> knots;
  // The bound is inclusive because n spans have n + 1 boundaries; split() relies on this when it
  // passes the size less one as the span count.
  for (int i = 0; i <= n; ++i)
    knots.push_back(in_u ? SplineSurfaceData::u_knot_at(piece, i, 0)
                         : SplineSurfaceData::v_knot_at(piece, 0, i));
  return knots;
}

}  // namespace

int spline_surface_hull_planes(SplineSurfaceData *piece, UnitVector3 axis, HullPlane planes[6]) {
  // A zero axis would make every cross product in across() vanish, so z stands in and the frame
  // stays a proper one.
  if (vec3_length(Vector3(axis)) == 0.0) axis = UnitVector3(0, 0, 1);
  const int nu = SplineSurfaceData::u_point_count(piece);
  const int nv = SplineSurfaceData::v_point_count(piece);
  const Point3 origin = control_point(piece, 0, 0);
  Vector3 chord = minus(control_point(piece, nu - 1, 0), origin);
  // When the first edge along u returns to its start or is collapsed to a point, the edge along v
  // orients the box instead. If that is short too, across() still finds a perpendicular.
  if (vec3_length(chord) <= g_resolution) chord = minus(control_point(piece, 0, nv - 1), origin);
  const UnitVector3 e1 = across(axis, chord);
  Vector3 e2v;
  vec3_cross(e2v, axis, e1);
  const UnitVector3 frame[3] = {e1, UnitVector3(e2v), axis};
  double low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    // The extremes start reversed, so the first control point replaces both. This needs
    // g_unset_double to exceed any projection.
    low[k] = g_unset_double;
    high[k] = -g_unset_double;
  }
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      // Distances are measured from the first control point, which is itself in the loop and
      // projects to 0, so low ends at or below 0 and high at or above it.
      const Vector3 d = minus(control_point(piece, i, j), origin);
      for (int k = 0; k < 3; ++k) {
        const double x = vec3_dot(d, frame[k]);
        low[k] = std::fmin(low[k], x);
        high[k] = std::fmax(high[k], x);
      }
    }
  for (int k = 0; k < 3; ++k) {
    const UnitVector3 &e = frame[k];
    // Planes come in pairs per frame direction, high side at 2k and low side at 2k + 1 with the
    // normal reversed. Projections from -1 to 4 give a plane at origin + 4e facing e and one at
    // origin - e facing -e.
    planes[2 * k].point = Point3(origin.x + high[k] * e.x, origin.y + high[k] * e.y,
                                 origin.z + high[k] * e.z);
    planes[2 * k].normal = e;
    planes[2 * k + 1].point = Point3(origin.x + low[k] * e.x, origin.y + low[k] * e.y,
                                     origin.z + low[k] * e.z);
    planes[2 * k + 1].normal = UnitVector3(-e.x, -e.y, -e.z);
  }
  return SPLIT_NODE_HULL_PLANES;
}

// Filled in the body: the planes are default-made after the member initialisers have run.
SplitNodeHull::SplitNodeHull(SplineSurfaceData *piece, const UnitVector3 &axis) {
  count = spline_surface_hull_planes(piece, axis, planes);
}

// Since the normals have unit length, the dot product is the signed distance beyond a plane. A
// point exactly tol outside still counts as contained, and the first plane exceeded settles the
// answer.
int SplitNodeHull::contains(const Point3 *p, double tol) const {
  for (int k = 0; k < count; ++k)
    if (vec3_dot(minus(*p, planes[k].point), planes[k].normal) > tol) return 0;
  return 1;
}

Param2 *spline_surface_start_param(Param2 *out, const SplineSurfaceData *piece, const Point3 *p) {
  // The net is walked by its links: a start is asked for at every cold projection.
  const SplSurface *surface = piece->surface;
  // Starting at the corner gives the averaging below a node to work from even if no node supplies
  // a nearer point.
  const SplNetNode *best = surface->first_corner;
  double best_distance = g_unset_double;
  for (const SplNetNode *row = surface->first_corner; row != nullptr; row = row->next_v)
    for (const SplNetNode *n = row; n != nullptr; n = n->next_u) {
      if (n->point == nullptr) continue;
      const double dx = n->point[0] - p->x, dy = n->point[1] - p->y, dz = n->point[2] - p->z;
      // Squared distances suffice for the comparison. The strict test below keeps the first node
      // found among equally near ones.
      const double d = dx * dx + dy * dy + dz * dz;
      if (d < best_distance) {
        best_distance = d;
        best = n;
      }
    }
  // The Greville abscissa of control point i of degree q averages the knots t(i - q + 1) .. t(i),
  // which the nodes i - q + 1 .. i carry (phantoms before the first).
  auto greville = [](const SplNetNode *node, bool in_u, int degree) {
    if (degree <= 0) return *(in_u ? node->u_knot : node->v_knot);
    double sum = 0.0;
    int count = 0;
    for (const SplNetNode *n = node; n != nullptr && count < degree;
         n = in_u ? n->prev_u : n->prev_v, ++count)
      sum += *(in_u ? n->u_knot : n->v_knot);
    // The divisor is the number of knots actually visited, so a chain that ends early still gives
    // a mean. For degree 3 and knots 0, 1 and 5 on the node and its two predecessors the result is
    // 2.
    return sum / count;
  };
  ParamBox box;
  SplineSurfaceData::param_box(box, piece);
  const double u = greville(best, true, surface->degree_u);
  const double v = greville(best, false, surface->degree_v);
  // A periodic net's outer abscissae may lie a little outside the range.
  *out = Param2(std::fmin(std::fmax(u, box.u.low), box.u.high),
                std::fmin(std::fmax(v, box.v.low), box.v.high));
  return out;
}

SurfaceSplitNode::SurfaceSplitNode(SplineSurfaceData *piece_)
    : piece(piece_), u_extent(g_unset_double), v_extent(g_unset_double) {}

// Only the piece is duplicated. Children, hull and cones are built again on demand, and depth,
// split_hint and margin start at their defaults.
SurfaceSplitNode::SurfaceSplitNode(const SurfaceSplitNode &other)
    : piece(SplineSurfaceData::copy(other.piece)),
      u_extent(g_unset_double),
      v_extent(g_unset_double) {}

SurfaceSplitNode::~SurfaceSplitNode() { release(); }

void SurfaceSplitNode::release() {
  SplineSurfaceData::destroy(&piece);
  delete hull;
  hull = nullptr;
  delete child1;
  delete child2;
  child1 = nullptr;
  child2 = nullptr;
}

void SurfaceSplitNode::assign(const SurfaceSplitNode &src) {
  // Without this test, self-assignment would destroy the piece before it could be copied.
  if (this == &src) return;
  release();
  piece = SplineSurfaceData::copy(src.piece);
  depth = 0;
  split_hint = SPLIT_HINT_NONE;
  u_extent = g_unset_double;
  v_extent = g_unset_double;
  // Resetting the extent makes the next query compute the cone of the new piece. The hull built
  // round the old axis is already gone through release().
  first_cone_extent_ = g_unset_double;
}

ParamBox *SurfaceSplitNode::param_box(ParamBox *out) {
  if (piece == nullptr) return &(*out = ParamBox());
  SplineSurfaceData::param_box(*out, piece);
  return out;
}

Interval *SurfaceSplitNode::u_range(Interval *out) {
  SplineSurfaceData::u_range(*out, piece);
  return out;
}

Interval *SurfaceSplitNode::v_range(Interval *out) {
  SplineSurfaceData::v_range(*out, piece);
  return out;
}

Box3 *SurfaceSplitNode::box(Box3 *out) {
  SplineSurfaceData::box(*out, piece);
  if (margin > 0.0) {
    out->x = Interval(out->x.low - margin, out->x.high + margin);
    out->y = Interval(out->y.low - margin, out->y.high + margin);
    out->z = Interval(out->z.low - margin, out->z.high + margin);
  }
  return out;
}

Param2 *SurfaceSplitNode::start_param(Param2 *out, const Point3 *p) {
  if (piece == nullptr) return &(*out = g_unset_param2);
  return spline_surface_start_param(out, piece, p);
}

double SurfaceSplitNode::u_extent_angle() {
  if (u_extent != g_unset_double) return u_extent;
  if (piece == nullptr) {
    cone_axis = UnitVector3(1, 0, 0);
    split_hint = SPLIT_HINT_NONE;
    return u_extent = SPLIT_NODE_DEFAULT_CONE_ANGLE;
  }
  ensure_first_cone();
  // ensure_hull() may have computed the first cone earlier without touching the public fields, so
  // axis and hint are published here, on the first query of the angle.
  cone_axis = first_cone_axis_;
  split_hint = first_cone_hint_;
  return u_extent = first_cone_extent_;
}

void SurfaceSplitNode::ensure_first_cone() {
  if (first_cone_extent_ == g_unset_double)
    SplineSurfaceData::normal_cone(piece, 1, &first_cone_axis_, &first_cone_extent_,
                                   &first_cone_hint_);
}

double SurfaceSplitNode::v_extent_angle() {
  if (v_extent != g_unset_double) return v_extent;
  if (piece == nullptr) {
    cone_axis = UnitVector3(1, 0, 0);
    return v_extent = SPLIT_NODE_DEFAULT_CONE_ANGLE;
  }
  const double first = u_extent_angle();
  // The axis is saved because the next call overwrites cone_axis, and the first cone may turn out
  // to be the one to keep.
  const UnitVector3 first_axis = cone_axis;
  int hint = SPLIT_HINT_NONE;
  SplineSurfaceData::normal_cone(piece, 0, &cone_axis, &v_extent, &hint);
  // A second cone without a hint leaves the first cone's choice in force.
  if (hint != SPLIT_HINT_NONE) split_hint = hint;
  // The cone of the halved spans is not always the narrower one; either holds every normal.
  if (v_extent > first) {
    // Extent and axis must change together: with half-angles 0.5 for the first cone and 0.7 for
    // the second, the node reports 0.5 about the first axis.
    v_extent = first;
    cone_axis = first_axis;
  }
  return v_extent;
}

// The criteria apply in order: a long run in one direction forces the other, then strong turning
// of the net decides, then the cone's hint, then alternation with the last split, and finally the
// longer parameter range.
int SurfaceSplitNode::prefers_u_split() {
  if (depth >= SPLIT_NODE_MAX_RUN) return 0;
  if (depth <= -SPLIT_NODE_MAX_RUN) return 1;
  double turn_u = SPLIT_NODE_DEFAULT_TURNING;
  double turn_v = SPLIT_NODE_DEFAULT_TURNING;
  if (piece != nullptr) spline_net_turning(piece, &turn_u, &turn_v);
  if (std::fmax(turn_u, turn_v) > SPLIT_NODE_TURNING_LIMIT) return turn_u > turn_v ? 1 : 0;
  // Called for its side effect: the first call sets split_hint from the normal cone.
  u_extent_angle();
  if (split_hint == SPLIT_HINT_NONE) {
    if (depth < 0) {
      split_hint = SPLIT_HINT_U;
    } else if (depth > 0) {
      split_hint = SPLIT_HINT_V;
    } else if (piece != nullptr) {
      Interval ru, rv;
      u_range(&ru);
      v_range(&rv);
      // Equal lengths go to v. With u over 0..2 and v over 0..1 the split is across u. The choice
      // is stored, so later calls repeat it.
      split_hint = rv.length() < ru.length() ? SPLIT_HINT_U : SPLIT_HINT_V;
    } else {
      split_hint = SPLIT_HINT_V;
    }
  }
  return split_hint == SPLIT_HINT_U ? 1 : 0;
}

int SurfaceSplitNode::split() {
  if (child1 != nullptr) return 1;
  if (piece == nullptr) return 0;
  const bool in_u = prefers_u_split() != 0;
  Interval range;
  if (in_u) {
    u_range(&range);
  } else {
    v_range(&range);
  }
  const std::vector<double> knots = span_boundaries(piece, in_u);
  const double value =
      split_value_in_spans(range, knots.data(), static_cast<int>(knots.size()) - 1);
  // The split works on a copy, which ends up as the part after the value while the returned piece
  // is the part before. This node's own piece stays whole and usable.
  SplineSurfaceData *after = SplineSurfaceData::copy(piece);
  SplineSurfaceData *before = in_u ? SplineSurfaceData::split_u(&after, value)
                                   : SplineSurfaceData::split_v(&after, value);
  // On failure whatever was produced is released and the node remains a leaf, so a later call
  // tries again.
  if (before == nullptr || after == nullptr) {
    SplineSurfaceData::destroy(&before);
    SplineSurfaceData::destroy(&after);
    return 0;
  }
  // A split in the same direction lengthens the run and a change restarts it: from depth 2, a u
  // split gives 3 and a v split gives -1; from -2, a v split gives -3.
  const int child_depth = in_u ? (depth <= 0 ? 1 : depth + 1) : (depth < 0 ? depth - 1 : -1);
  child1 = new SurfaceSplitNode(after);
  child2 = new SurfaceSplitNode(before);
  child1->depth = child_depth;
  child2->depth = child_depth;
  child1->margin = margin;
  child2->margin = margin;
  return 1;
}

SplitNodeHull *SurfaceSplitNode::ensure_hull() {
  if (hull == nullptr && piece != nullptr) {
    // The hull needs just the first cone's axis, so the tighter cone is not computed and cone_axis
    // is left alone.
    ensure_first_cone();
    hull = new SplitNodeHull(piece, first_cone_axis_);
  }
  return hull;
}

int SurfaceSplitNode::contains_point(const Point3 *p, double tol) {
  Box3 b;
  box(&b);
  if (box3_contains_point_within(&b, p, tol) == 0) return 0;
  const SplitNodeHull *h = ensure_hull();
  // The box was already grown by margin in box(), but the hull planes bound the bare piece, so
  // margin is added to the tolerance here.
  return h == nullptr || h->contains(p, tol + margin) != 0 ? 1 : 0;
}

int SurfaceSplitNode::clip_segment(CurveSegment *segment, double tol) {
  const SplitNodeHull *h = ensure_hull();
  if (h == nullptr) return 1;
  if (segment->is_empty()) return 0;
  // A curve that keeps leaving and re-entering the hull is not clipped finer than this.
  if (g_clip_depth >= SPLIT_NODE_CLIP_DEPTH) return 1;
  // The destructor lowers the shared counter on every way out, including the early returns; a
  // missed decrement would use up the clipping depth for all later calls.
  struct Nesting {
    Nesting() { ++g_clip_depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
    ~Nesting() { --g_clip_depth; }
  } nesting;
  segment->start.evaluate(2);
  segment->end.evaluate(2);
  if (h->contains(&segment->start.position, tol) != 0 &&
      h->contains(&segment->end.position, tol) != 0)
    return 1;
  const Point3 &a = segment->start.position;
  const Point3 &b = segment->end.position;
  // This is the middle of the chord, not a point of the curve; it serves only to rank the planes.
  const Point3 middle(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
  double beyond[SPLIT_NODE_HULL_PLANES];
  for (int k = 0; k < SPLIT_NODE_HULL_PLANES; ++k)
    beyond[k] = vec3_dot(minus(middle, h->planes[k].point), h->planes[k].normal);
  // An exchange sort, largest excess first, which needs few passes when the order kept from the
  // last call still fits. For three planes with excesses 1, -2 and 5, the order 0, 1, 2 becomes 2,
  // 0, 1. The strict comparison leaves ties alone, so the loop ends.
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int k = 0; k + 1 < SPLIT_NODE_HULL_PLANES; ++k)
      if (beyond[g_hull_plane_order[k]] < beyond[g_hull_plane_order[k + 1]]) {
        const int swap = g_hull_plane_order[k];
        g_hull_plane_order[k] = g_hull_plane_order[k + 1];
        g_hull_plane_order[k + 1] = swap;
        exchanged = true;
      }
  }
  for (int k = 0; k < SPLIT_NODE_HULL_PLANES; ++k) {
    const HullPlane &plane = h->planes[g_hull_plane_order[k]];
    const Vector3 normal = plane.normal;
    // The segment is trimmed in place; a second segment comes back when the plane leaves two
    // separate parts, and is owned here. With a single part left, the next plane goes on trimming
    // it.
    std::unique_ptr<CurveSegment> second(segment->trim_to_plane(&plane.point, &normal, tol));
    if (segment->is_empty()) break;
    if (second == nullptr) continue;
    // Each part is clipped against the whole hull again, one level deeper. These calls may reorder
    // g_hull_plane_order, which does no harm because the loop is left right after them.
    const bool first_survives = clip_segment(segment, tol) != 0;
    const bool second_survives = clip_segment(second.get(), tol) != 0;
    if (first_survives && second_survives) {
      // One segment over both parts: the caller narrows it further where it must.
      segment->end = second->end;
      segment->end.level = -1;
    } else if (second_survives) {
      *segment = *second;
    }
    break;
  }
  // If neither part survived, the recursive call has already emptied the segment, so the result is
  // 0. If only the first did, the segment already holds it.
  return segment->is_empty() ? 0 : 1;
}
