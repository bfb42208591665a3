/*
 * Turns the boundary chains of a face, given as points in the parameter plane, into loops of
 * nodes. The chains are first cut where the surface collapses (cone apex, sphere poles, torus
 * axis, degenerate spline lines), then at the u seam and the v seam. The pieces pass point by
 * point through the shared point buffer, which yields the loops. Points are moved in place and end
 * up carrying their node and loop. File-wide state remembers the stamped points and the joined
 * nodes during a call, so two faces cannot be worked on at once.
 */
#include "faceter/model/facet_trim_loops.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "faceter/facet_loop.h"
#include "faceter/model/facet_domain_tests.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_face_work.h"
#include "faceter/model/facet_surface_class.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"

// A step of more than this share of a period is read as a jump across the seam, since the way
// through the seam is then the shorter one: with a period of 6, a step of 5 is really a step of 1.
const double k_facet_seam_fraction = 0.5;
const double k_facet_point_tol = 1.0e-9;
const double k_facet_rel_tol = 1.0e-9;
const double k_facet_pole_u = std::numbers::pi / 2.0;
const double k_facet_half_turn = std::numbers::pi;

namespace {

using Chain = std::vector<FacetBoundaryPoint *>;

// A piece of a chain while it is cut; kind is its point count, or a seam run's kind.
struct Piece {
  Chain points;
  bool seam_run = false;
};

// The added 1 keeps a floor under the tolerance so that values at 0 still compare: two zeros allow
// 1e-9, two values near 6.28 about 1.36e-8.
bool rel_equal(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * k_facet_rel_tol;
}

bool points_equal(const FacetBoundaryPoint *p, const FacetBoundaryPoint *q) {
  return std::fabs(p->u - q->u) < k_facet_point_tol && std::fabs(p->v - q->v) < k_facet_point_tol;
}

// No edge point is set here, and both facet_loop_closes and the joining in SeamCutter::cut test
// for that. The work list keeps hold of the point, because records and pieces pass plain pointers
// around.
FacetBoundaryPoint *new_param_point(double u, double v) {
  auto *point = new FacetBoundaryPoint;
  point->flags = FACET_BOUNDARY_POINT_PARAMS;
  point->u = u;
  point->v = v;
  g_face_work_points.append(point);
  return point;
}

// The copy keeps the edge point and the twin of the original, so a caller that wants an unlinked
// point must clear the twin.
FacetBoundaryPoint *copy_point(const FacetBoundaryPoint *point) {
  auto *copy = new FacetBoundaryPoint(*point);
  g_face_work_points.append(copy);
  return copy;
}

Chain chain_of(const FacetLoopRecord *record) {
  Chain chain;
  if (record->points == nullptr) return chain;
  PtrRingNode *node = record->points->first();
  for (int i = 0; i <= record->points->count && node != nullptr; ++i, node = node->next)
    chain.push_back(static_cast<FacetBoundaryPoint *>(node->element));
  return chain;
}

// A snapshot: the cuts append new records to the domain while the caller walks the old ones, and
// the new ones must not be cut again in the same pass.
std::vector<FacetLoopRecord *> records_of(const FacetFaceDomain *domain) {
  std::vector<FacetLoopRecord *> records;
  PtrRingNode *node = domain->first();
  for (int i = 0; i <= domain->count && node != nullptr; ++i, node = node->next)
    records.push_back(static_cast<FacetLoopRecord *>(node->element));
  return records;
}

// A kind above 1 is a point count. The singular cuts ask for kind > 1 alone, so a chain with a
// kind below -15 reaches the seam cutter without them.
bool is_chain(int kind) { return kind > 1 || kind < -15; }

// The points are listed, not copied, so one point can stand in records of two domains at once. The
// box starts cleared and is the caller's to fill.
FacetLoopRecord *record_of(Loop *loop, const Chain &points, int kind) {
  auto *record = new FacetLoopRecord;
  record->loop = loop;
  record->kind = kind;
  record->points = new PtrRing(&k_ptr_ring_boundary_points);
  for (FacetBoundaryPoint *point : points) record->points->append(point);
  record->box.clear();
  return record;
}

// The record's chain is emptied (its points stay with their owners) and given the kind.
void record_empty(FacetLoopRecord *record, int kind) {
  if (record->points != nullptr) record->points->reset();
  record->kind = kind;
}

void append_pieces(FacetFaceDomain *domain, Loop *loop, const std::vector<Chain> &pieces) {
  for (const Chain &piece : pieces)
    if (!piece.empty()) domain->append(record_of(loop, piece, static_cast<int>(piece.size())));
}

// Cuts a chain at the points where a singular line of the surface is met. The callback decides
// for point i whether it is a cut point and moves it onto the line; a cut point ends the current
// piece and, unless it is last, a new piece begins with the point start(i) gives.
template <class IsCut, class Restart>
void cut_record(FacetFaceDomain *domain, FacetLoopRecord *record, IsCut is_cut, Restart restart) {
  Chain chain = chain_of(record);
  std::vector<Chain> pieces;
  Chain current;
  const size_t n = chain.size();
  for (size_t i = 0; i < n; ++i) {
    FacetBoundaryPoint *point = chain[i];
    if (!is_cut(chain, i)) {
      current.push_back(point);
      continue;
    }
    current.push_back(point);
    // restart may read chain[i + 1] because of this test, and it runs straight after is_cut for
    // the same i, which degenerate_line_cut relies on.
    if (i + 1 < n) {
      pieces.push_back(std::move(current));
      current.clear();
      current.push_back(restart(chain, i));
    }
  }
  pieces.push_back(std::move(current));
  // The chain was copied out at the start, so the record can be emptied now. It stays in the
  // domain, and the pieces follow as records of their own.
  record_empty(record, FACET_LOOP_RECORD_EMPTY);
  append_pieces(domain, record->loop, pieces);
}

// A cut point keeps its coordinate across the singular line and takes the other one from its next
// neighbour when it is first, else from its previous neighbour.
void take_neighbour_v(Chain &chain, size_t i) {
  // The chain must hold at least two points, since the first one reads chain[1].
  chain[i]->v = i == 0 ? chain[1]->v : chain[i - 1]->v;
}
void take_neighbour_u(Chain &chain, size_t i) {
  chain[i]->u = i == 0 ? chain[1]->u : chain[i - 1]->u;
}

// The apex has no v of its own, so each piece must reach it along its own v. With the apex at u 0,
// the chain (1, 0.2), (0, 0.9), (1, 2.0) becomes (1, 0.2), (0, 0.2) and (0, 2.0), (1, 2.0).
void apex_cut(const SurfaceDef *surface, FacetFaceDomain *domain, FacetLoopRecord *record) {
  auto is_apex = [&](Chain &chain, size_t i) {
    FacetBoundaryPoint *point = chain[i];
    const bool apex = domain->state == FACET_DOMAIN_CONE_APEX ? rel_equal(point->u, domain->u_offset)
                                                              : facet_point_degenerate_u(surface, domain, point) != 0;
    if (apex && chain.size() > 1) take_neighbour_v(chain, i);
    return apex;
  };
  auto restart = [](Chain &chain, size_t i) { return new_param_point(chain[i]->u, chain[i + 1]->v); };
  cut_record(domain, record, is_apex, restart);
}

void pole_cut(FacetFaceDomain *domain, FacetLoopRecord *record) {
  Chain chain = chain_of(record);
  std::vector<Chain> pieces;
  Chain current;
  const size_t n = chain.size();
  for (size_t i = 0; i < n; ++i) {
    FacetBoundaryPoint *point = chain[i];
    if (rel_equal(std::fabs(point->u), k_facet_pole_u)) {
      if (n > 1) take_neighbour_v(chain, i);
      current.push_back(point);
      if (i + 1 < n) {
        pieces.push_back(std::move(current));
        current = {new_param_point(point->u, chain[i + 1]->v)};
      }
    } else if (i > 0 && !rel_equal(std::fabs(chain[i - 1]->u), k_facet_pole_u) &&
               rel_equal(std::fabs(point->v - chain[i - 1]->v), k_facet_half_turn)) {
      // A meridian over the pole: the pole enters the chain as two points along the collapsed border.
      // A step from a pole point is no such meridian: the chain was already cut there, and the
      // meridian half a turn from the one that reached the pole leaves it (a hemisphere's edges).
      const double pole_u = point->u < 0.0 ? -k_facet_pole_u : k_facet_pole_u;
      // For example (1.2, 0.5) followed by (1.2, 3.6416) ends one piece at (1.5708, 0.5) and
      // starts the next at (1.5708, 3.6416). The sign of the later point's u picks the pole, and a
      // u of 0 counts as positive.
      current.push_back(new_param_point(pole_u, chain[i - 1]->v));
      pieces.push_back(std::move(current));
      current = {new_param_point(pole_u, point->v), point};
    } else {
      current.push_back(point);
    }
  }
  pieces.push_back(std::move(current));
  record_empty(record, FACET_LOOP_RECORD_EMPTY);
  append_pieces(domain, record->loop, pieces);
}

void degenerate_line_cut(const SurfaceDef *surface, FacetFaceDomain *domain, FacetLoopRecord *record, int uper,
                         int vper) {
  // Written by is_cut and read by restart for the same point. A line of constant v is tried first
  // and only with a period in u, as the point then slides in u; a line of constant u needs the
  // period in v.
  bool constant_v = false;
  auto is_cut = [&](Chain &chain, size_t i) {
    FacetBoundaryPoint *point = chain[i];
    constant_v = uper && facet_point_degenerate_v(surface, domain, point);
    const bool constant_u = !constant_v && vper && facet_point_degenerate_u(surface, domain, point);
    if (chain.size() > 1) {
      if (constant_v) take_neighbour_u(chain, i);
      if (constant_u) take_neighbour_v(chain, i);
    }
    return constant_v || constant_u;
  };
  auto restart = [&](Chain &chain, size_t i) {
    return constant_v ? new_param_point(chain[i + 1]->u, chain[i]->v) : new_param_point(chain[i]->u, chain[i + 1]->v);
  };
  cut_record(domain, record, is_cut, restart);
}

// The torus whose tube just touches its axis: the two axis points lie at the two ends of u.
bool torus_touches_axis(const SurfaceDef *surface) {
  const auto *torus = dynamic_cast<const TorusDef *>(surface);
  // The test is one-sided, so it also holds for a tube that reaches past the axis, such as radii 2
  // and 3 (2 - 3 = -1).
  return torus != nullptr && torus->major_radius >= 0.0 &&
         torus->major_radius - std::fabs(torus->minor_radius) < g_resolution;
}

// The u range is taken to run from -a to a, and a record whose box reaches neither end is left
// alone. An axis point at the start or end of the chain gets its neighbour's v but makes no cut.
void axis_cut(const SurfaceDef *surface, FacetFaceDomain *domain, FacetLoopRecord *record) {
  const double a = domain->u_range.high;
  if (!(rel_equal(record->box.u_min, -a) || rel_equal(record->box.u_max, a))) return;
  const bool touching = torus_touches_axis(surface);
  const double jump = k_facet_seam_fraction * (record->box.u_max - record->box.u_min);
  Chain chain = chain_of(record);
  const size_t n = chain.size();
  std::vector<Chain> pieces;
  Chain current;
  bool cut = false;
  for (size_t i = 0; i < n; ++i) {
    FacetBoundaryPoint *point = chain[i];
    if (!(rel_equal(point->u, a) || rel_equal(point->u, -a)) || n < 2) {
      current.push_back(point);
      continue;
    }
    const FacetBoundaryPoint *neighbour = i == 0 ? chain[1] : chain[i - 1];
    point->v = neighbour->v;
    // On a touching torus both ends of u meet on the axis, so a point may carry the wrong one.
    // With a box from -3 to 3 the jump is 3: a point at -3 after a neighbour at 2.5 is 5.5 away
    // and is moved to 3.
    if (touching && std::fabs(point->u - neighbour->u) > jump) point->u = -point->u;
    current.push_back(point);
    if (i > 0 && i + 1 < n) {
      pieces.push_back(std::move(current));
      current = {new_param_point(point->u, chain[i + 1]->v)};
      cut = true;
    }
  }
  pieces.push_back(std::move(current));
  // A chain that starts away from the axis has its first stretch split over the last and first
  // pieces. When the ends meet they are joined, and append_pieces passes over the emptied front.
  if (cut && points_equal(pieces.back().back(), pieces.front().front())) {
    pieces.back().insert(pieces.back().end(), pieces.front().begin(), pieces.front().end());
    pieces.front().clear();
  }
  record_empty(record, -1);
  append_pieces(domain, record->loop, pieces);
}

// The seam cutter of one chain in one direction; see facet_face_trim_loops for its place.
class SeamCutter {
 public:
  SeamCutter(const FacetFaceDomain *domain, int u_dir, bool both, FacetUVBox *box)
      : u_dir_(u_dir), both_(both), box_(box) {
    // The range is taken to start at 0, so its high end is also the period. In the methods x is
    // the coordinate that jumps at the seam and w the one that runs along it; both_ says that w
    // can wrap as well.
    period_ = u_dir ? domain->u_range.high : domain->v_range.high;
    other_period_ = u_dir ? domain->v_range.high : domain->u_range.high;
  }

  std::vector<Piece> cut(const Chain &chain);

 private:
  double x(const FacetBoundaryPoint *p) const { return u_dir_ ? p->u : p->v; }
  double w(const FacetBoundaryPoint *p) const { return u_dir_ ? p->v : p->u; }
  void set_x(FacetBoundaryPoint *p, double value) const { (u_dir_ ? p->u : p->v) = value; }
  FacetBoundaryPoint *point_at(double x_value, double w_value) const {
    FacetBoundaryPoint *p = u_dir_ ? new_param_point(x_value, w_value) : new_param_point(w_value, x_value);
    box_->add_point(p->u, p->v);
    return p;
  }
  bool on_seam(const FacetBoundaryPoint *p) const { return rel_equal(x(p), 0.0) || rel_equal(x(p), period_); }
  // The seam value on the side of a point near the seam.
  double side_value(const FacetBoundaryPoint *p) const {
    // With a period of 6, a point at 5.8 gives 6 and one at 0.3 gives 0; a point exactly halfway
    // gives 6.
    return std::fabs(period_ - x(p)) > k_facet_seam_fraction * period_ ? 0.0 : period_;
  }
  int seam_side(const FacetBoundaryPoint *previous, const FacetBoundaryPoint *point, int side) const;
  double seam_value(const Chain &chain, size_t start, size_t end) const;
  void close_run(const Chain &chain, size_t start, size_t end, bool copy_last);
  // Returns true when the chain's last point took the leaving point's place.
  bool crossing(const Chain &chain, size_t i);

  int u_dir_;
  bool both_;
  FacetUVBox *box_;
  double period_ = 0.0, other_period_ = 0.0;
  std::vector<Piece> pieces_;
  int run_before_ = -1;  // the piece before the open run, or -1
};

// Gives 1 for travel towards larger w and 0 towards smaller. With both_ a step over half the other
// period is a wrap and counts the other way: from 1 to 5.5 with a period of 6 is really 1.5 down,
// so 0. A step without change keeps the side passed in.
int SeamCutter::seam_side(const FacetBoundaryPoint *previous, const FacetBoundaryPoint *point, int side) const {
  const double d = w(point) - w(previous);
  if (both_) {
    if (d > k_facet_seam_fraction * other_period_) return 0;
    if (d < -k_facet_seam_fraction * other_period_) return 1;
  }
  if (rel_equal(w(point), w(previous))) return side;
  return d > 0.0 ? 1 : 0;
}

double SeamCutter::seam_value(const Chain &chain, size_t start, size_t end) const {
  // Which seam value the run takes follows from the direction of travel along the seam: a u run
  // whose v does not increase lies at 0, a v run whose u does not decrease lies at 0.
  auto value_of = [&](double change) {
    const bool low = u_dir_ ? change <= 0.0 : change >= 0.0;
    return low ? 0.0 : period_;
  };
  // When w wraps too, the net change over the run can mislead. The first step from the run's start
  // that is neither a wrap nor zero decides instead, and the search may go past the run's end and
  // round to the chain's start.
  if (both_) {
    const size_t n = chain.size();
    for (size_t k = 0; k < n; ++k) {
      const FacetBoundaryPoint *from = chain[(start + k) % n];
      const FacetBoundaryPoint *to = chain[(start + k + 1) % n];
      const double change = w(to) - w(from);
      if (std::fabs(change) < k_facet_seam_fraction * other_period_ && std::fabs(change) > k_facet_rel_tol)
        return value_of(change);
    }
  } else {
    const double change = w(chain[end]) - w(chain[start]);
    if (std::fabs(change) > k_facet_rel_tol) return value_of(change);
  }
  std::printf("facet: the side of a seam run could not be decided; it is placed at 0\n");
  return 0.0;
}

void SeamCutter::close_run(const Chain &chain, size_t start, size_t end, bool copy_last) {
  const double value = seam_value(chain, start, end);
  // The piece before the run is ended on the seam at its own side, at the w where the run starts.
  // The run itself may be placed on the opposite seam value, so the piece cannot simply borrow the
  // run's first point.
  if (run_before_ >= 0) {
    Piece &before = pieces_[run_before_];
    if (!before.points.empty())
      before.points.push_back(point_at(side_value(before.points.back()), w(chain[start])));
  }
  Piece run;
  run.seam_run = true;
  for (size_t k = start; k <= end; ++k) {
    // A turning point ends this run and starts the next one, which may lie on the other seam
    // value. Moving the original here would let the next run drag it away again, so this run takes
    // a copy.
    FacetBoundaryPoint *p = k == end && copy_last ? copy_point(chain[k]) : chain[k];
    set_x(p, value);
    p->flags |= FACET_BOUNDARY_POINT_PARAMS;
    box_->add_point(p->u, p->v);
    run.points.push_back(p);
  }
  pieces_.push_back(std::move(run));
}

bool SeamCutter::crossing(const Chain &chain, size_t i) {
  FacetBoundaryPoint *p = chain[i - 1];
  FacetBoundaryPoint *c = chain[i];
  const double d = x(c) - x(p);
  if (std::fabs(d) <= k_facet_seam_fraction * period_) return false;
  // The length of the step taken the short way, through the seam.
  const double f = period_ - std::fabs(d);
  if (f < k_facet_rel_tol) {
    set_x(c, x(p));  // c lies on p across the seam
    return false;
  }
  double cw = w(c), pw = w(p);
  double e = cw - pw;
  // w is unrolled before interpolating and ws folded back after. With another period of 6, pw 5.5
  // and cw 1.5, cw becomes 7.5 and e is 2; a crossing halfway gives 6.5, folded to 0.5.
  if (both_) {
    if (e < -k_facet_seam_fraction * other_period_)
      cw += other_period_;
    else if (e > k_facet_seam_fraction * other_period_)
      pw += other_period_;
    e = cw - pw;
  }
  const double slope = e / f;
  // Interpolates w at the seam. With a period of 6, p at x 5.5, w 1 and c at x 0.5, w 3: f is 1,
  // the slope 2, and ws = 3 - 0.5 * 2 = 2. The chain then leaves at x 6 and enters again at x 0,
  // both at w 2.
  double ws = d < 0.0 ? cw - x(c) * slope : pw + x(p) * slope;
  if (both_) {
    if (ws > other_period_)
      ws -= other_period_;
    else if (ws < 0.0)
      ws += other_period_;
  }
  const double leave_x = d < 0.0 ? period_ : 0.0;
  const double enter_x = d < 0.0 ? 0.0 : period_;
  g_face_seam_split[u_dir_ ? 0 : 1] = 1;
  // The chain ends on the seam, so no piece is needed on the entering side: c itself is moved to
  // the side the chain leaves by.
  if (i + 1 == chain.size() && on_seam(c)) {
    set_x(c, leave_x);
    (u_dir_ ? c->v : c->u) = ws;
    return true;
  }
  FacetEdgePoint *shared = nullptr;
  const FacetEdgePoint *pe = p->edge_point, *ce = c->edge_point;
  if (pe != nullptr && ce != nullptr && (pe->flags & FACET_EDGE_POINT_POSITION) &&
      (ce->flags & FACET_EDGE_POINT_POSITION)) {
    // The share of the step that lies before the seam, 0.5 in the example above. The position is
    // taken on the straight line between the two edge points.
    const double t = std::fabs(leave_x - x(p)) / f;
    const Point3 at(pe->position.x + (ce->position.x - pe->position.x) * t,
                    pe->position.y + (ce->position.y - pe->position.y) * t,
                    pe->position.z + (ce->position.z - pe->position.z) * t);
    auto same = [&](const FacetEdgePoint *q) {
      return std::fabs(q->position.x - at.x) < g_resolution && std::fabs(q->position.y - at.y) < g_resolution &&
             std::fabs(q->position.z - at.z) < g_resolution;
    };
    if (same(pe)) {
      shared = const_cast<FacetEdgePoint *>(pe);
    } else if (same(ce)) {
      shared = const_cast<FacetEdgePoint *>(ce);
    } else {
      shared = new FacetEdgePoint;
      shared->flags = FACET_EDGE_POINT_POSITION;
      shared->position = at;
      g_face_work_edge_points.append(shared);
    }
  }
  // The two seam points differ in x but share one edge point when a position is known, so both
  // sides of the cut meet at the same place in space.
  FacetBoundaryPoint *leave = point_at(leave_x, ws);
  FacetBoundaryPoint *enter = point_at(enter_x, ws);
  for (FacetBoundaryPoint *q : {leave, enter}) {
    if (shared == nullptr) continue;
    q->edge_point = shared;
    q->flags |= FACET_BOUNDARY_POINT_EDGE_POINT;
  }
  // When p already lies on the seam, leave falls on it and would only repeat it: p at 6 and c at
  // 0.5 give f 0.5 and a ws equal to p's w. The same holds for enter and c.
  if (!points_equal(leave, p)) pieces_.back().points.push_back(leave);
  pieces_.emplace_back();
  if (!points_equal(enter, c)) pieces_.back().points.push_back(enter);
  return false;
}

std::vector<Piece> SeamCutter::cut(const Chain &chain) {
  pieces_.clear();
  pieces_.emplace_back();
  run_before_ = -1;
  const size_t n = chain.size();
  bool run_open = false;
  size_t run_start = 0;
  int run_side = 0;
  for (size_t i = 0; i < n; ++i) {
    FacetBoundaryPoint *c = chain[i];
    const bool seam = on_seam(c);
    if (seam) g_face_seam_split[u_dir_ ? 0 : 1] = 1;
    const bool next_on_seam = i + 1 < n && on_seam(chain[i + 1]);
    // A seam point opens a run only when the next point is on the seam too. A lone one is a touch
    // or a crossing and is handled further down.
    if (seam && (run_open || next_on_seam)) {
      if (!run_open) {
        run_open = true;
        run_start = i;
        run_side = 0;
        if (i == 0) {
          pieces_.clear();  // the walk starts in the run: there is no piece before it
          run_before_ = -1;
        } else {
          run_before_ = static_cast<int>(pieces_.size()) - 1;
        }
      } else {
        const int side = seam_side(chain[i - 1], c, run_side);
        // run_side is 0 when a run opens, so its first step cannot close it; a later change from 1
        // to 0 is needed.
        if (run_side == 1 && side == 0) {
          // The run turns back along the seam: what came so far lies on the other seam value.
          close_run(chain, run_start, i, true);
          run_start = i;
          run_before_ = -1;
        }
        run_side = side;
      }
      continue;
    }
    if (run_open) {
      // The run ends at a point off the seam: the new piece starts on the seam on this point's side.
      close_run(chain, run_start, i - 1, false);
      run_open = false;
      // The run's points may have been placed on the other seam value than this side. In that case
      // crossing cuts once more below and leaves the point made here as a piece by itself.
      pieces_.emplace_back();
      pieces_.back().points.push_back(point_at(side_value(c), w(chain[i - 1])));
    } else if (seam && i == 0) {
      if (i + 1 < n) set_x(c, side_value(chain[i + 1]));
    } else if (seam && i + 1 < n) {
      // A lone seam point inside the chain takes the side of the point before it, so that a cut,
      // if one is needed, falls on the step after it. The chain's last point is left to crossing.
      set_x(c, side_value(chain[i - 1]));
    }
    if (i > 0 && !(seam && i == 0) && crossing(chain, i)) {
      pieces_.back().points.push_back(c);
      continue;
    }
    pieces_.back().points.push_back(c);
  }
  if (run_open) {
    close_run(chain, run_start, n - 1, false);
  } else if (pieces_.size() > 1 && !pieces_.back().points.empty() && !pieces_.front().points.empty() &&
             points_equal(pieces_.back().points.back(), pieces_.front().points.front())) {
    // The chain began in the middle of a piece, so the last piece runs on into the first. The twin
    // link makes take_node give both meeting points the same node.
    FacetBoundaryPoint *end = pieces_.back().points.back();
    FacetBoundaryPoint *start = pieces_.front().points.front();
    if (end->twin == nullptr && end != start) end->twin = start;
    Chain &last = pieces_.back().points;
    last.insert(last.end(), pieces_.front().points.begin(), pieces_.front().points.end());
    // Erasing the front shifts the remaining pieces, so the reference last is stale from here on
    // and the joined piece is fetched again.
    pieces_.erase(pieces_.begin());
    // A walk that began inside a seam run leaves the joined piece starting at the bare parameter
    // point made where the run ended, which is the run's last point: the loop closes there, so it
    // must start at that point's model vertex or it is taken for an open chain.
    Chain &joined = pieces_.back().points;
    FacetBoundaryPoint *head = joined.front();
    if (head->edge_point == nullptr && joined.back()->edge_point != nullptr && points_equal(head, joined.back())) {
      FacetBoundaryPoint *closing = copy_point(joined.back());
      closing->twin = nullptr;
      joined.front() = closing;
    }
  }
  return std::move(pieces_);
}

// The state of the point-to-node step over one piece.
struct NodeState {
  FacetBoundaryPoint *first = nullptr;
  FacetLoopNode *first_node = nullptr;
  FacetBoundaryPoint *last = nullptr;
  // True until a point lands off the first node; until then, repeats of the first point join its
  // node at once.
  bool no_new_node = true;
  // Points that came back to the first node after the walk had left it. They take the first node
  // if the piece closes, or a node of their own once the walk goes on.
  Chain pending;
  Chain stamped;  // every point given a node during this call
};

NodeState g_node_state;

// The twin is stamped along with the point here and in restamp_points, so only the point itself
// needs to be remembered.
void take_node(FacetBoundaryPoint *point, FacetLoopNode *node, FacetLoop *loop) {
  for (FacetBoundaryPoint *p : {point, point->twin}) {
    if (p == nullptr) continue;
    p->node = node;
    p->loop = loop;
    p->flags |= FACET_BOUNDARY_POINT_NODE;
  }
  g_node_state.stamped.push_back(point);
}

// Raises the flag when p has a model vertex and q, which fell on the same node, has another or
// none. A p without a vertex raises nothing, so the order of the arguments matters.
void points_same_vertex(const FacetBoundaryPoint *p, const FacetBoundaryPoint *q) {
  const Vertex *vertex = p->edge_point != nullptr ? p->edge_point->vertex : nullptr;
  if (vertex == nullptr) return;
  if (q->edge_point == nullptr || q->edge_point->vertex != vertex) g_face_shared_vertex = 1;
}

FacetLoopNode *buffer_last_node() {
  return g_fct_point_buffer_count > 0 ? g_fct_point_buffer[g_fct_point_buffer_count - 1] : nullptr;
}

enum class NodeStep { FIRST, ORDINARY, CLOSING };

void point_to_node(const FacetFaceDomain *domain, FacetBoundaryPoint *point, NodeStep step) {
  NodeState &state = g_node_state;
  // Nodes are placed and looked up at shifted parameters, while the point keeps its unshifted
  // ones. The pending head further down must get the same shift, or its node would land elsewhere.
  const double u = point->u + (domain->u_shifted ? domain->u_offset : 0.0);
  const double v = point->v + (domain->v_shifted ? domain->v_offset : 0.0);
  if (step == NodeStep::CLOSING) {
    for (FacetBoundaryPoint *p : state.pending) take_node(p, state.first_node, g_fct_reserved_loop);
    state.pending.clear();
    return;
  }
  if (step == NodeStep::FIRST) {
    state.pending.clear();
    state.no_new_node = true;
    FacetLoopNode *node = fct_point_buffer_add(u, v, point);
    take_node(point, node, g_fct_reserved_loop);
    state.first = state.last = point;
    state.first_node = node;
    return;
  }
  FacetLoopNode *found = fct_point_buffer_find(u, v);
  FacetLoopNode *last_node = buffer_last_node();
  if (found != nullptr && found == state.first_node && (state.no_new_node || found != last_node)) {
    if (state.no_new_node) {
      points_same_vertex(point, state.last);
      take_node(point, found, g_fct_reserved_loop);
    } else {
      // Back on the first node after leaving it: it waits, for the loop may close there.
      state.pending.push_back(point);
      points_same_vertex(point, state.first);
    }
  } else if (found != nullptr) {
    state.no_new_node = false;
    points_same_vertex(point, state.last);
    take_node(point, found, g_fct_reserved_loop);
  } else {
    // The walk goes on past the first node, so the loop does not close there. The waiting points
    // share one new node at the same place, added before the present point's node to keep the
    // order of travel.
    if (!state.pending.empty()) {
      const FacetBoundaryPoint *head = state.pending.front();
      FacetLoopNode *own = fct_point_buffer_add_last(head->u + (domain->u_shifted ? domain->u_offset : 0.0),
                                                     head->v + (domain->v_shifted ? domain->v_offset : 0.0),
                                                     state.pending.front());
      for (FacetBoundaryPoint *p : state.pending) take_node(p, own, g_fct_reserved_loop);
      state.pending.clear();
    }
    FacetLoopNode *node = fct_point_buffer_add(u, v, point);
    take_node(point, node, g_fct_reserved_loop);
    state.no_new_node = false;
  }
  state.last = point;
}

// The loop of one piece put at the front of the list.
FacetLoop *piece_loop(const SurfaceDef *surface, const FacetFaceDomain *domain, const Chain &piece,
                      FacetLoop *list) {
  // The piece must hold at least two points. The last one is held back from the loop below,
  // because whether it closes the piece decides if it takes the first node or goes in as an
  // ordinary point.
  fct_point_buffer_begin_reserved();
  point_to_node(domain, piece.front(), NodeStep::FIRST);
  for (size_t i = 1; i + 1 < piece.size(); ++i) point_to_node(domain, piece[i], NodeStep::ORDINARY);
  FacetBoundaryPoint *last = piece.back();
  if (facet_loop_closes(surface, piece.front(), last)) {
    point_to_node(domain, last, NodeStep::CLOSING);
    FacetLoop *loop = fct_point_buffer_end(FACET_LOOP_FACE | FACET_LOOP_CLOSED, list);
    // An unchanged list means that the buffer added no loop, and the last point is then left
    // without a node.
    if (loop != list) take_node(last, piece.front()->node, loop);
    return loop;
  }
  point_to_node(domain, last, NodeStep::ORDINARY);
  return fct_point_buffer_end(FACET_LOOP_OPEN, list);
}

// From each node released by a join to the one kept in its place. It is file-wide because
// record_join is handed the two nodes and nothing else.
std::unordered_map<FacetLoopNode *, FacetLoopNode *> g_released_nodes;

void record_join(FacetLoopNode *released, FacetLoopNode *kept) { g_released_nodes[released] = kept; }

// After open pieces were joined every stamped point is pointed at its surviving node and loop.
void restamp_points(FacetLoop *list) {
  std::unordered_map<FacetLoopNode *, FacetLoop *> loop_of;
  for (FacetLoop *loop : fct_bounded(list)) {
    FacetLoopNode *node = loop->first;
    for (int32_t k = 0; node != nullptr && k < k_fct_max_loop_nodes; ++k) {
      loop_of[node] = loop;
      // An open loop ends at a null next and a closed one on returning to its first node; the
      // count bounds the walk if neither is met.
      node = node->next;
      if (node == loop->first) break;
    }
  }
  for (FacetBoundaryPoint *point : g_node_state.stamped) {
    FacetLoopNode *node = point->node;
    // A kept node may itself be released by a later join, so the links are followed to their end.
    // The guard allows one step more than there are links, which stops the walk if the links form
    // a ring.
    for (size_t guard = 0; guard <= g_released_nodes.size(); ++guard) {
      auto moved = g_released_nodes.find(node);
      if (moved == g_released_nodes.end()) break;
      node = moved->second;
    }
    auto owner = loop_of.find(node);
    for (FacetBoundaryPoint *p : {point, point->twin}) {
      if (p == nullptr) continue;
      p->node = node;
      // A node found in no loop of the list leaves the point with a null loop.
      p->loop = owner != loop_of.end() ? owner->second : nullptr;
    }
  }
}

// The domain's chains cut at the u seam into a new domain, for a surface periodic both ways.
FacetFaceDomain *domain_u_split(const FacetFaceDomain *domain, FacetUVBox *box) {
  auto *split = new FacetFaceDomain;
  split->surface_class = domain->surface_class;
  split->state = domain->state;
  split->u_range = domain->u_range;
  split->v_range = domain->v_range;
  split->u_shifted = domain->u_shifted;
  split->v_shifted = domain->v_shifted;
  split->u_offset = domain->u_offset;
  split->v_offset = domain->v_offset;
  split->surface_reversed = domain->surface_reversed;
  // The new records list the same point objects, so the cutter's moves show in the given domain
  // too, in spite of its const. Empty records are dropped, and other records that are no chain
  // keep their kind, their box and their first point alone.
  for (FacetLoopRecord *record : records_of(domain)) {
    if (is_chain(record->kind)) {
      SeamCutter cutter(domain, 1, true, box);
      for (Piece &piece : cutter.cut(chain_of(record)))
        if (!piece.points.empty())
          split->append(record_of(record->loop, piece.points, static_cast<int>(piece.points.size())));
    } else if (record->kind != FACET_LOOP_RECORD_EMPTY) {
      Chain first = chain_of(record);
      if (first.size() > 1) first.resize(1);
      FacetLoopRecord *copy = record_of(record->loop, first, record->kind);
      copy->box = record->box;
      split->append(copy);
    }
  }
  return split;
}

}  // namespace

int facet_loop_closes(const SurfaceDef *surface, const FacetBoundaryPoint *first, const FacetBoundaryPoint *last) {
  // Both ends must sit on the same model vertex. In a closed direction they must also lie within
  // half the range of each other: with a range of 6, ends at u 0 and u 6 share a vertex but sit on
  // opposite sides of the seam, so the piece stays open.
  if (first->edge_point == nullptr || last->edge_point == nullptr) return 0;
  if (first->edge_point->vertex == nullptr || first->edge_point->vertex != last->edge_point->vertex) return 0;
  Interval range;
  if (surface->is_closed_u()) {
    if (std::fabs(last->u - first->u) >= k_facet_seam_fraction * surface->u_range(&range, nullptr)->length())
      return 0;
    if (!surface->is_closed_v()) return 1;
  } else if (!surface->is_closed_v()) {
    return 1;
  }
  return std::fabs(last->v - first->v) < k_facet_seam_fraction * surface->v_range(&range, nullptr)->length() ? 1 : 0;
}

double facet_other_seam_value(const FacetFaceDomain *domain, int u_dir, double x) {
  // A value at 0 gives the high end of the range; any other value gives 0, whether or not it lies
  // on the seam.
  if (!rel_equal(x, 0.0)) return 0.0;
  return u_dir ? domain->u_range.high : domain->v_range.high;
}

FacetLoop *facet_face_trim_loops(const SurfaceDef *surface, FacetFaceDomain *domain, FacetUVBox *box) {
  if (domain == nullptr) return nullptr;
  g_face_seam_split[0] = g_face_seam_split[1] = 0;
  // Set to 0 once the u seam has been cut separately, so it also selects the direction of the
  // cutter further down.
  int uper = surface->is_periodic_u();
  const int vper = surface->is_periodic_v();
  FacetFaceDomain *split = nullptr;
  switch (domain->surface_class) {
    case FACET_SURFACE_CONE:
      for (FacetLoopRecord *record : records_of(domain))
        if (record->kind > 1) apex_cut(surface, domain, record);
      break;
    case FACET_SURFACE_SPHERE:
      for (FacetLoopRecord *record : records_of(domain))
        if (record->kind > 1) pole_cut(domain, record);
      g_face_seam_split[1] = 1;
      break;
    case FACET_SURFACE_TORUS:
      g_face_seam_split[0] = uper;
      g_face_seam_split[1] = vper;
      if (domain->state == FACET_DOMAIN_TORUS_APEX_RANGE)
        for (FacetLoopRecord *record : records_of(domain))
          if (record->kind > 1) axis_cut(surface, domain, record);
      break;
    case FACET_SURFACE_SPLINE:
      g_face_seam_split[0] = uper;
      g_face_seam_split[1] = vper;
      if (uper || vper)
        for (FacetLoopRecord *record : records_of(domain))
          if (record->kind > 1) degenerate_line_cut(surface, domain, record, uper, vper);
      break;
    default:
      break;
  }
  // A surface periodic both ways needs two passes. The u pass runs while v can still jump, so it
  // is told that both wrap; with uper at 0 the cutter below then works in v alone on the resulting
  // pieces.
  if ((domain->surface_class == FACET_SURFACE_TORUS || domain->surface_class == FACET_SURFACE_SPLINE) && uper &&
      vper) {
    split = domain_u_split(domain, box);
    uper = 0;
  }
  const FacetFaceDomain *work = split != nullptr ? split : domain;
  g_node_state.stamped.clear();
  g_released_nodes.clear();
  FacetLoop *list = nullptr;
  bool made = false;
  for (FacetLoopRecord *record : records_of(work)) {
    if (is_chain(record->kind)) {
      std::vector<Piece> pieces;
      if (uper || vper) {
        SeamCutter cutter(work, uper, uper && vper, box);
        pieces = cutter.cut(chain_of(record));
      } else {
        pieces.push_back({chain_of(record), false});
      }
      for (const Piece &piece : pieces) {
        // One point makes no line, and piece_loop needs a first and a separate last point.
        if (piece.points.size() < 2) continue;
        list = piece_loop(surface, work, piece.points, list);
        made = true;
      }
    } else if (record->kind == FACET_LOOP_RECORD_SINGLE_POINT) {
      Chain chain = chain_of(record);
      if (chain.empty()) continue;
      fct_point_buffer_begin_reserved();
      point_to_node(work, chain.front(), NodeStep::FIRST);
      list = fct_point_buffer_end(FACET_LOOP_SINGLE, list);
    }
  }
  // Joining can release nodes that points still refer to, so the points must be restamped right
  // after it. Single-point loops alone give nothing to join.
  if (made) {
    fct_loops_join_chains(&list, record_join);
    restamp_points(list);
  }
  if (split != nullptr) {
    // The split domain lists points that the given domain still uses, so it is deleted with this
    // setting raised, and the former value is put back for other callers.
    const int nodes_only = g_facet_domain_release_nodes_only;
    g_facet_domain_release_nodes_only = 1;
    split->delete_all();
    g_facet_domain_release_nodes_only = nodes_only;
    delete split;
  }
  // Both hold pointers to points and nodes of this face, which must not be met again in the next
  // call.
  g_node_state.stamped.clear();
  g_released_nodes.clear();
  return list;
}
