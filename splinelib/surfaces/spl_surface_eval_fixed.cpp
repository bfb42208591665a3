// Surface derivatives to the third order on bicubic spans in space, with the shape fixed at
// compile time so that the basis functions and the tensor product unroll. The operations are
// those of the general evaluator in the same order, so the values agree with it bit for bit.

#include <cstring>

#include "splinelib/core/spl_basis_derivs.h"
#include "splinelib/surfaces/spl_surface_internal.h"

namespace spl_detail {

namespace {

constexpr int DEGREE = 3;
constexpr int SIZE = DEGREE + 1;
constexpr int DIM = 3;

// ORDER in each direction, up to total order ORDER; W doubles per homogeneous point (DIM + 1 when
// rational); plain: rational with the points stored dehomogenised beside their weights.
template <int ORDER, int W>
bool eval_bicubic(double u, double v, const SplSurface *s, bool plain, double **out) {
  constexpr int CAP = ORDER + 1;
  // The span's points, row a along u, column b along v; a missing node leaves the general path.
  const double *points[SIZE][SIZE];
  SplNetNode *col = s->cursor;
#pragma GCC unroll 4
  for (int a = 0; a < SIZE; ++a, col = col->next_u) {
    if (col == nullptr) return false;
    SplNetNode *n = col;
#pragma GCC unroll 4
    for (int b = 0; b < SIZE; ++b, n = n->next_v) {
      if (n == nullptr) return false;
      points[a][b] = n->point;
    }
  }
  // The span's local knots t(k - 2) .. t(k + 3): forward along the nodes just walked, back
  // through the phantoms, a missing one repeating the first knot available.
  double U[2 * DEGREE], V[2 * DEGREE];
  SplNetNode *k = s->cursor, *n = k;
#pragma GCC unroll 4
  for (int a = 0; a < SIZE; ++a, n = n->next_u) U[DEGREE - 1 + a] = *n->u_knot;
  n = k;
#pragma GCC unroll 4
  for (int b = 0; b < SIZE; ++b, n = n->next_v) V[DEGREE - 1 + b] = *n->v_knot;
  const SplNetNode *pu = k->prev_u, *pv = k->prev_v;
  U[1] = pu != nullptr ? *pu->u_knot : U[2];
  U[0] = pu != nullptr && pu->prev_u != nullptr ? *pu->prev_u->u_knot : U[1];
  V[1] = pv != nullptr ? *pv->v_knot : V[2];
  V[0] = pv != nullptr && pv->prev_v != nullptr ? *pv->prev_v->v_knot : V[1];
  double Nu[CAP * SIZE], Nv[CAP * SIZE];
  basis_derivs_shape<DEGREE, ORDER>(U, DEGREE, u, ORDER, Nu);
  basis_derivs_shape<DEGREE, ORDER>(V, DEGREE, v, ORDER, Nv);
  // partial[kk][b] = sum over a of Nu(kk, a) P(a, b), homogeneous, summed in increasing a: a
  // column at a time, its sums held in registers as pairs of lanes (a lane's arithmetic is the
  // scalar's), the point padded to four values.
  typedef double Lanes __attribute__((vector_size(16)));
  double partial[CAP][SIZE][4];
#pragma GCC unroll 4
  for (int b = 0; b < SIZE; ++b) {
    Lanes sum[CAP][2] = {};
#pragma GCC unroll 4
    for (int a = 0; a < SIZE; ++a) {
      const double *P = points[a][b];
      Lanes H[2];
      if (W > DIM && plain) {
        const double hw = P[DIM];
        H[0] = Lanes{P[0] * hw, P[1] * hw};
        H[1] = Lanes{P[2] * hw, hw};
      } else {
        H[0] = Lanes{P[0], P[1]};
        H[1] = Lanes{P[2], W > DIM ? P[W - 1] : 0.0};
      }
#pragma GCC unroll 4
      for (int kk = 0; kk < CAP; ++kk) {
        const Lanes f = Lanes{Nu[kk * SIZE + a], Nu[kk * SIZE + a]};
        sum[kk][0] += f * H[0];
        sum[kk][1] += f * H[1];
      }
    }
#pragma GCC unroll 4
    for (int kk = 0; kk < CAP; ++kk)
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) partial[kk][b][c] = sum[kk][c >> 1][c & 1];
  }
  // homog[i][j] = D(i, j) of the homogeneous surface for i + j <= ORDER, summed in increasing b.
  double homog[CAP][CAP][W];
#pragma GCC unroll 4
  for (int i = 0; i < CAP; ++i)
#pragma GCC unroll 4
    for (int j = 0; i + j < CAP; ++j) {
      Lanes sum[2] = {};
#pragma GCC unroll 4
      for (int b = 0; b < SIZE; ++b) {
        const Lanes f = Lanes{Nv[j * SIZE + b], Nv[j * SIZE + b]};
        sum[0] += f * Lanes{partial[i][b][0], partial[i][b][1]};
        sum[1] += f * Lanes{partial[i][b][2], partial[i][b][3]};
      }
#pragma GCC unroll 4
      for (int c = 0; c < W; ++c) homog[i][j][c] = sum[c >> 1][c & 1];
    }
  const double *res = &homog[0][0][0];
  double quotient[CAP][CAP][W];
  if (W > DIM) {
    surf_rational_quotient(&homog[0][0][0], &quotient[0][0][0], ORDER, ORDER, CAP, W, DIM);
    res = &quotient[0][0][0];
  }
  int idx = 0;
#pragma GCC unroll 4
  for (int j = 0; j < CAP; ++j)
#pragma GCC unroll 4
    for (int i = 0; i + j < CAP; ++i, ++idx)
      if (out[idx] != nullptr) std::memcpy(out[idx], res + (i * CAP + j) * W, sizeof(double) * DIM);
  return true;
}

template <int W>
bool eval_bicubic_order(double u, double v, int order, const SplSurface *s, bool plain,
                        double **out) {
  switch (order) {
    case 1: return eval_bicubic<1, W>(u, v, s, plain, out);
    case 2: return eval_bicubic<2, W>(u, v, s, plain, out);
    case 3: return eval_bicubic<3, W>(u, v, s, plain, out);
    default: return false;
  }
}

}  // namespace

bool surf_eval_derivs_fixed(double u, double v, int order_u, int order_v, const SplSurface *s,
                            double **out) {
  if (s->degree_u != DEGREE || s->degree_v != DEGREE || s->dimension != DIM ||
      order_u != order_v)
    return false;
  if (!surf_rational(s)) return eval_bicubic_order<DIM>(u, v, order_u, s, false, out);
  return eval_bicubic_order<DIM + 1>(u, v, order_u, s, !surf_homogeneous(s), out);
}

}  // namespace spl_detail
