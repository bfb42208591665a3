// Split nodes of an n-sided patch: polygons of the domain, cut alternately across v and u, with
// a bicubic piece on every quadrilateral.

#include "pointeval/patch/patch_split_node.h"

#include <cmath>
#include <new>

#include "pointeval/evaluation/param_polygon.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "pointeval/evaluation/vector_values.h"
#include "spline/surfaces/spline_surface_data.h"

using vector_values::difference;
using vector_values::scaled;
using vector_values::sum;

namespace {

Point3 offset_point(const Point3 &p, const Vector3 &v) {
  Point3 out;
  return point3_add_vec(out, p, v);
}

}  // namespace

// Turns Hermite data at four corners into Bezier points. On a unit interval an end derivative is
// three times the first control leg, hence the thirds, and the mixed derivative is nine times the
// twist of a corner cell, hence the ninths. Signs flip wherever the net runs back from s = 1 or t
// = 1. For one coordinate at corner (1, 0) with P = 10, Ds = 3, Dt = 6, Dst = 9, the neighbours
// are 9 and 12 and the inner point is 10 + 1 - 1 = 10; the twist is then 9 ((12 - 10) - (10 - 9))
// = 9.
SplineSurfaceData *bicubic_from_corner_data(const Point3 P[4], const Vector3 Ds[4],
                                            const Vector3 Dt[4], const Vector3 Dst[4]) {
  const double third = 1.0 / 3.0, ninth = 1.0 / 9.0;
  // The Bezier net row by row in t, each row running along s; the inner points carry the mixed
  // derivative, so that the piece's twist at each corner is Dst.
  const Point3 net[16] = {
      P[0],
      offset_point(P[0], scaled(third, Ds[0])),
      offset_point(P[1], scaled(-third, Ds[1])),
      P[1],
      offset_point(P[0], scaled(third, Dt[0])),
      offset_point(P[0], sum(scaled(third, sum(Ds[0], Dt[0])), scaled(ninth, Dst[0]))),
      offset_point(P[1], sum(scaled(-third, difference(Ds[1], Dt[1])), scaled(-ninth, Dst[1]))),
      offset_point(P[1], scaled(third, Dt[1])),
      offset_point(P[2], scaled(-third, Dt[2])),
      offset_point(P[2], sum(scaled(third, difference(Ds[2], Dt[2])), scaled(-ninth, Dst[2]))),
      offset_point(P[3], sum(scaled(-third, sum(Ds[3], Dt[3])), scaled(ninth, Dst[3]))),
      offset_point(P[3], scaled(-third, Dt[3])),
      P[2],
      offset_point(P[2], scaled(third, Ds[2])),
      offset_point(P[3], scaled(-third, Ds[3])),
      P[3],
  };
  // Degree 3 with four points and eight knots each way. The knots span [0, 1], so the derivatives
  // in s and t enter the net without rescaling.
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, net, nullptr,
                                        0.0, 8, PATCH_PIECE_KNOTS, 8, PATCH_PIECE_KNOTS,
                                        g_direction_tolerance);
}

// Takes the polygon over and fits a piece only when it has four vertices. Otherwise it returns
// early with no piece, and box and start_param use their fallbacks. The adaptor must not be null,
// since its surface is read at once.
PatchSplitNode::PatchSplitNode(SurfaceAdaptor *adaptor_, ParamPolygon *polygon_)
    : SurfaceSplitNode(nullptr),
      adaptor(adaptor_),
      patch(dynamic_cast<NSidedPatch *>(surface_patch(adaptor_->surface))),
      polygon(polygon_) {
  if (polygon == nullptr && patch != nullptr) polygon = ParamPolygon::from_patch(*patch);
  if (polygon == nullptr || polygon->vertex_count() != 4) return;
  // The list must start at the axis corner before the vertices are read: the quad map relies on A
  // and B sharing u and on A and C sharing v.
  polygon->start_at_axis_corner();
  const ParamPointNode *first = polygon->first;
  const ParamPointNode *second = first->next;
  const ParamPointNode *third = second->next;
  const ParamPointNode *fourth = third->next;
  A = Param2(first->u, first->v);
  C = Param2(second->u, second->v);
  D = Param2(third->u, third->v);
  B = Param2(fourth->u, fourth->v);
  // B is the neighbour whose u is nearer A's: the one along the edge parallel to v.
  if (std::fabs(A.u - B.u) > std::fabs(A.u - C.u)) {
    // With A = (0, 0), second vertex (0, 1) and fourth (2, 0), B starts as (2, 0); its u distance
    // 2 exceeds C's 0, so the two change places and B becomes (0, 1). D is opposite A either way.
    const Param2 swap = B;
    B = C;
    C = swap;
  }
  // The fit reads A, B, C and D, so it has to wait until the swap has settled them.
  fit_piece();
  corners_box = ParamBox(A, B);
  corners_box.unite(ParamBox(C, D));
}

PatchSplitNode::~PatchSplitNode() { delete polygon; }

ParamBox *PatchSplitNode::param_box(ParamBox *out) { return &(*out = corners_box); }

Interval *PatchSplitNode::u_range(Interval *out) { return &(*out = corners_box.u); }

Interval *PatchSplitNode::v_range(Interval *out) { return &(*out = corners_box.v); }

Box3 *PatchSplitNode::box(Box3 *out) {
  if (piece != nullptr) return SurfaceSplitNode::box(out);
  return adaptor->surface->box_over(out, nullptr, nullptr);
}

// Builds both children completely before the node changes, so each failing path leaves the polygon
// in place.
int PatchSplitNode::split() {
  // This test has to come before the polygon test: a node that has been split no longer has a
  // polygon, yet must still answer 1.
  if (child1 != nullptr) return 1;
  if (polygon == nullptr) return 0;
  Param2 position;
  polygon->split_position(&position);
  // The sign of depth selects the direction here. A cut across v gives the children -1, so they
  // cut across u; that gives their children 1, which cut across v again.
  const bool across_u = depth < 0;
  const double cut = across_u ? position.u : position.v;
  // The unset value marks a direction without a cut position, so it is compared exactly.
  if (cut == g_unset_double) return 0;
  // The cut runs on a copy, so that a failure leaves this node as it was.
  ParamPolygon *kept = polygon->clone();
  if (kept == nullptr) return 0;
  ParamPolygon *separated = across_u ? kept->split_at_u(cut) : kept->split_at_v(cut);
  if (separated == nullptr || kept->first == nullptr || separated->first == nullptr) {
    // Out of memory, or the line missed the polygon: no children.
    delete kept;
    delete separated;
    return 0;
  }
  // From here the child owns kept. If the allocation fails no constructor has run, and both
  // polygons are still this method's to delete.
  PatchSplitNode *first_child = new (std::nothrow) PatchSplitNode(adaptor, kept);
  if (first_child == nullptr) {
    delete kept;
    delete separated;
    return 0;
  }
  PatchSplitNode *second_child = new (std::nothrow) PatchSplitNode(adaptor, separated);
  if (second_child == nullptr) {
    delete separated;
    // Deleting the first child also frees kept; deleting kept here as well would free it twice.
    delete first_child;
    return 0;
  }
  // The children hold the two parts of the copy, so the original can go. The piece and the corner
  // box stay, and this node can still answer box and parameter queries.
  delete polygon;
  polygon = nullptr;
  first_child->depth = second_child->depth = across_u ? 1 : -1;
  first_child->margin = second_child->margin = margin;
  child1 = first_child;
  child2 = second_child;
  return 1;
}

Param2 *PatchSplitNode::start_param(Param2 *out, const Point3 *p) {
  if (piece == nullptr) return patch->guess_param(out, *p);
  // The piece's first library parameter runs along t, its second along s.
  Param2 ts;
  // The foot comes back as (t, s) and is swapped below, because domain_param expects (s, t).
  SplineSurfaceData::param_of_point(ts, *p, piece, nullptr);
  return domain_param(out, Param2(ts.v, ts.u));
}

// s is the distance from edge AB to the point divided by the distance from AB to line CD, both
// measured along u at the point's v; t is the same along v, from AC to BD. With A = (0, 0), C =
// (2, 0), B = (0, 2), D = (3, 3) and the point (1.2, 1.2), s = 1.2 * 3 / (1.2 * 3 + 1.8 * 2) =
// 0.5, and t is equal by symmetry.
Param2 *PatchSplitNode::piece_param(Param2 *out, const Param2 &uv) const {
  const double s = (uv.u - A.u) * (D.v - A.v) /
                   ((uv.v - A.v) * D.u - A.u * (D.v - A.v) + (D.v - uv.v) * C.u);
  const double t = (uv.v - A.v) * (D.u - A.u) /
                   ((uv.u - A.u) * D.v - A.v * (D.u - A.u) + (D.u - uv.u) * B.v);
  *out = Param2(s, t);
  return out;
}

Param2 *PatchSplitNode::domain_param(Param2 *out, const Param2 &st) const {
  quad_map(st, out, nullptr, nullptr, nullptr);
  return out;
}

// A rational map that undoes piece_param. For the quadrilateral of the example there and s = t =
// 0.5, L = 9, K = 1 and Ku = 6, so q = 8.75, N = 10.5 and u = 1.2. On a rectangle K, Ku and Kv
// vanish and the map is linear in s and in t.
void PatchSplitNode::quad_map(const Param2 &st, Param2 *uv, ParamVec2 *d_s, ParamVec2 *d_t,
                              ParamVec2 *d_st) const {
  const double s = st.u, t = st.v;
  const double L = (D.u - A.u) * (D.v - A.v);
  const double w = s * t;
  const double K = (D.u - C.u) * (D.v - B.v);
  const double Ku = (D.u - C.u) * (D.u * (B.v - A.v) - (D.v - A.v) * A.u);
  const double Kv = (D.v - B.v) * (D.v * (C.u - A.u) - (D.u - A.u) * A.v);
  // u = N / q and v = M / q, with q = L - w K shared.
  const double q = L - w * K, q_s = -t * K, q_t = -s * K, q_st = -K;
  const double N = w * Ku + L * (A.u + s * (C.u - A.u));
  const double N_s = t * Ku + L * (C.u - A.u), N_t = s * Ku, N_st = Ku;
  const double M = L * (A.v + t * (B.v - A.v)) + w * Kv;
  const double M_s = t * Kv, M_t = L * (B.v - A.v) + s * Kv, M_st = Kv;
  *uv = Param2(N / q, M / q);
  // A null d_s skips the derivatives altogether; with d_s given, d_t and d_st must be given too,
  // as they are written without a test.
  if (d_s == nullptr) return;
  const double q2 = q * q;
  const auto first_s = [&](double F, double F_s) { return (F_s * q - F * q_s) / q2; };
  const auto first_t = [&](double F, double F_t) { return (F_t * q - F * q_t) / q2; };
  // The t derivative of first_s by the quotient rule; the last term comes from differentiating 1 /
  // q2.
  const auto mixed = [&](double F, double F_s, double F_t, double F_st) {
    return (F_st * q + F_s * q_t - F_t * q_s - F * q_st) / q2 -
           2.0 * q_t * (F_s * q - F * q_s) / (q2 * q);
  };
  *d_s = ParamVec2(first_s(N, N_s), first_s(M, M_s));
  *d_t = ParamVec2(first_t(N, N_t), first_t(M, M_t));
  *d_st = ParamVec2(mixed(N, N_s, N_t, N_st), mixed(M, M_s, M_t, M_st));
}

void PatchSplitNode::fit_piece() {
  // Corner order of the piece: (s, t) = (0, 0) A, (1, 0) C, (0, 1) B, (1, 1) D.
  const Param2 corners_st[4] = {Param2(0, 0), Param2(1, 0), Param2(0, 1), Param2(1, 1)};
  Point3 P[4];
  Vector3 Ds[4], Dt[4], Dst[4];
  for (int k = 0; k < 4; ++k) {
    Param2 uv;
    ParamVec2 m_s, m_t, m_st;
    quad_map(corners_st[k], &uv, &m_s, &m_t, &m_st);
    SurfacePoint point(adaptor, uv);
    // Order 2 is needed because the mixed derivative below uses Suu, Suv and Svv.
    point.evaluate(2);
    P[k] = point.position;
    Ds[k] = sum(scaled(m_s.du, point.Su), scaled(m_s.dv, point.Sv));
    Dt[k] = sum(scaled(m_t.du, point.Su), scaled(m_t.dv, point.Sv));
    // The chain rule for d2/ds dt: the surface's second derivatives applied to m_s and m_t, plus
    // its first derivatives times m_st, which is nonzero when the quad map is not linear.
    Dst[k] = sum(sum(sum(scaled(m_s.du * m_t.du, point.Suu),
                         scaled(m_s.du * m_t.dv + m_t.du * m_s.dv, point.Suv)),
                     scaled(m_s.dv * m_t.dv, point.Svv)),
                 sum(scaled(m_st.du, point.Su), scaled(m_st.dv, point.Sv)));
  }
  piece = bicubic_from_corner_data(P, Ds, Dt, Dst);
}
