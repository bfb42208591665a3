#include "operations/boolean/body_intersect/bi_curve_cut.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"
#include "operations/boolean/body_intersect/bi_constants.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_wire_edges.h"
#include "operations/faces/point_in_face.h"
#include "runtime/messages/messages.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

namespace {

// The codes of a stretch as the walk carries them.
struct StretchCode {
  int code;
  int flag;
  int which;
};

constexpr int POINT_IN_FACE_INSIDE = 1;
constexpr int POINT_IN_FACE_OUTSIDE = 3;

// The which word of the hits made at a curve end for a closed curve.
constexpr int WHICH_NEITHER = 1;

bool owns_edge_after(const CurveSurfaceHit *hit) { return hit->side_b.hit != nullptr && hit->side_b.hit->edge != nullptr; }

// One side's list as the code filling sees it.
struct SideWalk {
  CurveSurfaceHit *list = nullptr;
  CurveSurfaceHit *first_on_edge = nullptr;
  CurveSurfaceHit *last_on_edge = nullptr;
  CurveSurfaceHit *last = nullptr;
  StretchCode starting{BS_UNDECIDED, 0, WHICH_NEITHER};
  StretchCode ending{BS_UNDECIDED, 0, WHICH_NEITHER};

  SideWalk(CurveSurfaceHit *hits, const BoundarySide *side) : list(hits) {
    TopologyCycleGuard walk(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (CurveSurfaceHit *hit = hits; hit != nullptr; hit = hit->next) {
      walk.step(hit);
      if (owns_edge_after(hit)) {
        if (first_on_edge == nullptr) first_on_edge = hit;
        last_on_edge = hit;
      }
      last = hit;
    }
    if (side->code == BS_ON) starting = {BS_ON, 0, side->which};
  }
  bool has_on_edge() const { return first_on_edge != nullptr; }
};

// The code of the stretch from before to the current hit, or of the piece's start when there is no
// hit before, is written there.
void write_code_after(CurveSurfaceHit *before, SideWalk *walk, const StretchCode &code) {
  if (before == nullptr) {
    walk->starting = code;
    return;
  }
  before->side_b.relation = code.code;
  before->side_b.flag = code.flag;
  if (code.code == BS_ON) before->hit_kind = code.which;
}

// Firmly not outside: a code other than 2 that was found, not assumed.
bool found_not_outside(int code, int flag) { return code != BS_OUTSIDE && flag == 0; }

// The code of side k's face at the point between two hits, from the face's own containment test.
int code_by_face_test(int k, const CurveSurfaceHit *before, const CurveSurfaceHit *after, Face *face,
                      const Transform *t, const SurfaceIntersection *curve) {
  Point3 point;
  const double mid = (before->param + after->param) * k_bi_between_factor;
  curve->curve->point_at(&point, mid, 0, 0);
  const ParamCurveDef *own = k == 0 ? curve->param_curve_a : curve->param_curve_b;
  std::unique_ptr<ParamCurveDef> made;
  if (own == nullptr) {
    made.reset(curve->curve->param_curve(k + 1));
    own = made.get();
  }
  Param2 uv;
  const Param2 *hint = nullptr;
  if (own != nullptr) hint = own->uv_at(&uv, mid);
  const int where = point_in_face(&point, face, t, hint);
  if (where == POINT_IN_FACE_INSIDE) return BS_INSIDE;
  if (where == POINT_IN_FACE_OUTSIDE) return BS_OUTSIDE;
  return BS_UNDECIDED;
}

// The walk of one side from its first to its last on-edge hit, deciding every undecided stretch.
void propagate_codes(int k, SideWalk *walk, BoundarySide *side, const SideWalk &other, Face *a, Face *b,
                     SurfaceIntersection *curve) {
  StretchCode running = walk->starting;
  CurveSurfaceHit *before = nullptr;
  CurveSurfaceHit *hit = walk->first_on_edge;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  // The last round has no hit: it decides the stretch beyond the last on-edge hit.
  for (bool past_end = false; !past_end;) {
    past_end = hit == nullptr;
    if (hit != nullptr) guard.step(hit);
    if (running.code == BS_UNDECIDED) {
      if (hit != nullptr && hit->side_a.relation != BS_UNDECIDED) {
        write_code_after(before, walk, {hit->side_a.relation, hit->side_a.flag, hit->hit_kind});
      } else {
        int decided = bi_code_between_hits(k, before, hit, other.list, a, b, curve);
        if (decided == BS_UNDECIDED && curve->curve != nullptr && before != nullptr && hit != nullptr)
          decided = code_by_face_test(k, before, hit, side->face, side->transform, curve);
        const StretchCode code = decided == BS_UNDECIDED ? StretchCode{BS_INSIDE, 1, WHICH_NEITHER}
                                                         : StretchCode{decided, 0, WHICH_NEITHER};
        write_code_after(before, walk, code);
        if (hit != nullptr) {
          hit->side_a.relation = code.code;
          hit->side_a.flag = code.flag;
        }
      }
    } else if (hit != nullptr && hit->side_a.relation == BS_UNDECIDED) {
      hit->side_a.relation = running.code;
      hit->side_a.flag = running.flag;
      if (running.code == BS_ON) hit->hit_kind = running.which;
    }
    if (hit == nullptr) break;
    running = {hit->side_b.relation, hit->side_b.flag, hit->hit_kind};
    if (hit == walk->last_on_edge) {
      // One more round only when the stretch beyond is still open.
      if (running.code != BS_UNDECIDED) break;
      before = hit;
      hit = nullptr;
      continue;
    }
    before = hit;
    hit = hit->next;
  }
}

double hit_param_tolerance(const SurfaceIntersection *curve, double t) {
  if (curve->curve == nullptr) return g_resolution;
  return g_resolution / curve->curve->speed_at(t, 0, 0);
}


CurveSurfaceHit *last_of(CurveSurfaceHit *list) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  CurveSurfaceHit *last = list;
  while (last != nullptr && last->next != nullptr) {
    guard.step(last);
    last = last->next;
  }
  return last;
}

void append_hit(CurveSurfaceHit **list, CurveSurfaceHit *hit) {
  hit->next = nullptr;
  CurveSurfaceHit *last = last_of(*list);
  if (last == nullptr)
    *list = hit;
  else
    last->next = hit;
}

// Takes the last hit out of the list (which holds two or more) and returns it.
CurveSurfaceHit *take_last(CurveSurfaceHit **list) {
  CurveSurfaceHit *before = *list;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (before->next->next != nullptr) {
    guard.step(before);
    before = before->next;
  }
  CurveSurfaceHit *last = before->next;
  before->next = nullptr;
  return last;
}

// Cuts from the list the hits before split and returns them; the rest stays.
CurveSurfaceHit *take_before(CurveSurfaceHit **list, double split) {
  CurveSurfaceHit *piece = nullptr, **tail = &piece;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (*list != nullptr && (*list)->param < split) {
    guard.step(*list);
    CurveSurfaceHit *hit = *list;
    *list = hit->next;
    hit->next = nullptr;
    *tail = hit;
    tail = &hit->next;
  }
  return piece;
}

// The leading hits below the first split parameter go behind the last hit, a period on; the
// curve is then cut open behind the last of them, so that the pieces run in one direction.
void open_at_first_split(CurveSurfaceHit **lists, SurfaceIntersection *curve, double period) {
  const double split = curve->split_params[0];
  CurveSurfaceHit *last_moved[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    CurveSurfaceHit *leading = take_before(&lists[k], split);
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    while (leading != nullptr) {
      guard.step(leading);
      CurveSurfaceHit *hit = leading;
      leading = hit->next;
      hit->param += period;
      append_hit(&lists[k], hit);
      last_moved[k] = hit;
    }
  }
  CurveSurfaceHit *cut = last_moved[0];
  if (cut == nullptr || (last_moved[1] != nullptr && last_moved[1]->param > cut->param)) cut = last_moved[1];
  if (cut == nullptr) return;
  delete curve->curve->split_at(cut->param - period, &cut->position);
}

// The hits of a closed curve that no face boundary crosses: one point at the curve's start, made
// both its ends, with one hit on each side. False when the point lies outside the box.
bool make_closed_curve_hits(CurveSurfaceHit **lists, SurfaceIntersection *curve, double period, const Box3 *box) {
  IntersectionEndPoint *point;
  double t0;
  if (curve->curve != nullptr) {
    Interval range;
    curve->curve->param_range(&range, nullptr);
    t0 = range.low;
    Point3 position;
    curve->curve->point_at(&position, t0, 0, 0);
    if (!Box3::contains_point(box, position)) return false;
    point = new IntersectionEndPoint(position);
    intersection_end_point_hold(point);
    intersection_end_point_hold(point);
    intersection_end_point_release(curve->start);
    intersection_end_point_release(curve->end);
    curve->start = curve->end = point;
    curve->start_param = t0;
    curve->end_param = t0 + period;
  } else {
    point = curve->start;
    if (point == nullptr || !Box3::contains_point(box, point->position)) return false;
    t0 = curve->start_param;
  }
  for (int k = 0; k < 2; ++k)
    lists[k] = new CurveSurfaceHit(t0, point_hit_pair_of(point)->hits[k], nullptr, BS_INSIDE, WHICH_NEITHER);
  return true;
}

// A closed curve: the side whose hits start the curve gets a copy of its first hit a period on,
// so that the walk closes where it began; a hit just before the period's end on the other side
// moves to the front first, so that both sides start together.
void close_periodic_lists(CurveSurfaceHit **lists, const SurfaceIntersection *curve, double period) {
  CurveSurfaceHit *&list_a = lists[0];
  CurveSurfaceHit *&list_b = lists[1];
  const double e = hit_param_tolerance(curve, (list_a != nullptr ? list_a : list_b)->param);
  bool lead_a = list_a != nullptr && (list_b == nullptr || list_b->param + e > list_a->param);
  bool lead_b = list_b != nullptr && (list_a == nullptr || list_a->param + e > list_b->param);
  if (lead_a && !lead_b && list_b != nullptr) {
    if (list_a->param - last_of(list_b)->param + period < e) {
      CurveSurfaceHit *moved = list_b->next != nullptr ? take_last(&list_b) : list_b;
      if (moved != list_b) {
        moved->next = list_b;
        list_b = moved;
      }
      moved->param -= period;
      lead_b = true;
    }
  } else if (lead_b && !lead_a && list_a != nullptr) {
    const double eb = hit_param_tolerance(curve, list_b->param);
    if (list_b->param - last_of(list_a)->param + period < eb) {
      CurveSurfaceHit *moved = list_a->next != nullptr ? take_last(&list_a) : list_a;
      if (moved != list_a) {
        moved->next = list_a;
        list_a = moved;
      }
      moved->param -= period;
      lead_a = true;
    }
  }
  const bool leads[2] = {lead_a, lead_b};
  for (int k = 0; k < 2; ++k) {
    if (!leads[k]) continue;
    auto *copy = new CurveSurfaceHit(*lists[k]);
    copy->param += period;
    lists[k]->side_a.relation = BS_OUTSIDE;
    copy->side_b.relation = BS_OUTSIDE;
    append_hit(&lists[k], copy);
  }
}

BoundarySide make_boundary_side(Face *face, const Transform *t, int number, const CurveSurfaceHit *first) {
  BoundarySide side;
  side.face = face;
  side.transform = t;
  side.side = number;
  if (first != nullptr && first->side_a.relation == BS_ON) {
    side.code = BS_ON;
    side.which = first->hit_kind;
    side.half_edge = static_cast<HalfEdge *>(first->hit_kind != 0 ? first->object_b : first->object_a);
    if (side.half_edge != nullptr) {
      side.edge = side.half_edge->edge;
      side.sense = (side.half_edge->sense == 1) == (side.which == 0) ? 1 : 0;
    }
  }
  return side;
}

// Frees the kept edge curves of both sides however the cutting ends.
struct BoundarySidesOwner {
  BoundarySide *sides[2];
  ~BoundarySidesOwner() {
    boundary_side_drop_curve(sides[0]);
    boundary_side_drop_curve(sides[1]);
  }
};

}  // namespace

int bi_code_between_hits(int side, CurveSurfaceHit *before, CurveSurfaceHit *after, CurveSurfaceHit *other_side_hits,
                         Face *a, Face *b, SurfaceIntersection *curve) {
  if (curve->curve == nullptr) return BS_UNDECIDED;
  CurveSurfaceHit *hit = other_side_hits;
  TopologyCycleGuard walk(MSG_TOPOLOGY_LIST_TOO_LONG);
  if (before != nullptr) {
    const double limit = before->param + hit_param_tolerance(curve, before->param);
    while (hit != nullptr && hit->param <= limit) {
      walk.step(hit);
      hit = hit->next;
    }
    if (hit == nullptr) return BS_UNDECIDED;
  }
  const double end = after != nullptr ? after->param - hit_param_tolerance(curve, after->param) : 0.0;
  for (; hit != nullptr && (after == nullptr || hit->param < end); hit = hit->next) {
    walk.step(hit);
    // The other side's hit is matched as a hit of its own body.
    if (side == 1)
      bi_match_points(hit, a, nullptr, b);
    else
      bi_match_points(nullptr, a, hit, b);
    if (hit->aux == nullptr) continue;
    if (hit->aux->relation == HIT_RELATION_OTHER_INSIDE) return BS_INSIDE;
    if (hit->aux->relation == HIT_RELATION_OTHER_OUTSIDE) return BS_OUTSIDE;
  }
  return BS_UNDECIDED;
}

void bi_fill_hit_codes(BoundarySide *side_a, CurveSurfaceHit *hits_a, BoundarySide *side_b, CurveSurfaceHit *hits_b,
                       SurfaceIntersection *curve) {
  SideWalk walks[2] = {SideWalk(hits_a, side_a), SideWalk(hits_b, side_b)};
  BoundarySide *sides[2] = {side_a, side_b};
  const bool start_at_point = curve->start != nullptr && hits_a != nullptr && hits_a->param == curve->start_param;
  const bool end_at_point =
      curve->end != nullptr && walks[0].last != nullptr && walks[0].last->param == curve->end_param;

  for (int k = 0; k < 2; ++k)
    propagate_codes(k, &walks[k], sides[k], walks[1 - k], side_a->face, side_b->face, curve);

  // Assumed codes at the ends give way to what the other side found.
  for (int k = 0; k < 2; ++k) {
    SideWalk &own = walks[k];
    const SideWalk &other = walks[1 - k];
    const bool other_firm_at_start =
        !start_at_point && other.has_on_edge() &&
        found_not_outside(other.first_on_edge->side_a.relation, other.first_on_edge->side_a.flag);
    const bool other_firm_at_end =
        !end_at_point && other.has_on_edge() &&
        found_not_outside(other.last_on_edge->side_b.relation, other.last_on_edge->side_b.flag);
    if (own.starting.flag == 1) {
      if (own.has_on_edge() && other_firm_at_start) {
        own.starting = {BS_OUTSIDE, 0, own.starting.which};
        own.first_on_edge->side_a.relation = BS_OUTSIDE;
        own.first_on_edge->side_a.flag = 0;
      } else if (!own.has_on_edge() && (other_firm_at_start || other_firm_at_end)) {
        own.starting = {BS_OUTSIDE, 0, own.starting.which};
      }
    }
    if (own.has_on_edge())
      own.ending = {own.last_on_edge->side_b.relation, own.last_on_edge->side_b.flag, own.last_on_edge->hit_kind};
    else
      own.ending = own.starting;
    if (own.ending.flag == 1 && other_firm_at_end) {
      own.ending = {BS_OUTSIDE, 0, own.ending.which};
      if (own.has_on_edge()) {
        own.last_on_edge->side_b.relation = BS_OUTSIDE;
        own.last_on_edge->side_b.flag = 0;
      }
    }
  }

  // Both ends only assumed: the piece starts (ends) outside on the side that reaches an edge first
  // (last), and outside on both when neither reaches one.
  const bool neither_on_edge = !walks[0].has_on_edge() && !walks[1].has_on_edge();
  if (!start_at_point && walks[0].starting.flag == 1 && walks[1].starting.flag == 1) {
    if (neither_on_edge) {
      for (SideWalk &walk : walks) {
        walk.starting.code = BS_OUTSIDE;
        walk.ending.code = BS_OUTSIDE;
      }
    } else {
      int first;
      if (!walks[1].has_on_edge())
        first = 0;
      else if (!walks[0].has_on_edge())
        first = 1;
      else
        first = walks[1].first_on_edge->param > walks[0].first_on_edge->param ? 0 : 1;
      walks[first].starting.code = BS_OUTSIDE;
      walks[first].first_on_edge->side_a.relation = BS_OUTSIDE;
    }
  }
  if (!end_at_point && walks[0].ending.flag == 1 && walks[1].ending.flag == 1) {
    if (neither_on_edge) {
      for (SideWalk &walk : walks) {
        walk.starting.code = BS_OUTSIDE;
        walk.ending.code = BS_OUTSIDE;
      }
    } else {
      int last;
      if (!walks[1].has_on_edge())
        last = 0;
      else if (!walks[0].has_on_edge())
        last = 1;
      else
        last = walks[1].last_on_edge->param < walks[0].last_on_edge->param ? 0 : 1;
      walks[last].ending.code = BS_OUTSIDE;
      walks[last].last_on_edge->side_b.relation = BS_OUTSIDE;
    }
  }

  // Hits at the curve's own end points close the piece: outside beyond them.
  for (int k = 0; k < 2; ++k) {
    SideWalk &walk = walks[k];
    if (walk.list != nullptr && walk.list != walk.first_on_edge && start_at_point) {
      walk.list->side_a = {walk.list->side_a.hit, BS_OUTSIDE, 1};
      walk.list->side_b.relation = walk.starting.code;
      walk.list->side_b.flag = walk.starting.flag;
      walk.starting = {BS_OUTSIDE, 1, walk.starting.which};
    }
    if (walk.last != nullptr && walk.last != walk.last_on_edge && end_at_point) {
      walk.last->side_a.relation = walk.ending.code;
      walk.last->side_a.flag = walk.ending.flag;
      walk.last->side_b = {walk.last->side_b.hit, BS_OUTSIDE, 1};
      walk.ending = {BS_OUTSIDE, 1, walk.ending.which};
    }
    sides[k]->code = walk.starting.code;
    sides[k]->flag = walk.starting.flag;
  }
}

void bi_cut_curve_by_faces(Face *a, const Transform *ta, Face *b, const Transform *tb, const Box3 *box,
                           SurfaceIntersection *curve, CurveSurfaceHit *hits_a, CurveSurfaceHit *hits_b) {
  HitListOwner owner_a(hits_a), owner_b(hits_b);
  CurveSurfaceHit *lists[2] = {hits_a, hits_b};
  // The owners follow the lists as they are rearranged.
  auto keep = [&] {
    owner_a.head = lists[0];
    owner_b.head = lists[1];
  };
  double period = 0.0;
  if (curve->start == nullptr && curve->end == nullptr && curve->curve != nullptr) period = curve->curve->period();
  if (period != 0.0 && curve->split_count > 0) {
    open_at_first_split(lists, curve, period);
    keep();
    period = 0.0;
  }
  if (period != 0.0) {
    if (lists[0] == nullptr && lists[1] == nullptr) {
      const bool made = make_closed_curve_hits(lists, curve, period, box);
      keep();
      if (!made) return;
    }
    close_periodic_lists(lists, curve, period);
    keep();
  }
  if (lists[0] == nullptr && lists[1] == nullptr) return;

  BoundarySide side_a = make_boundary_side(a, ta, 1, lists[0]);
  BoundarySide side_b = make_boundary_side(b, tb, 2, lists[1]);
  BoundarySidesOwner curves{{&side_a, &side_b}};
  for (int i = 0; i <= curve->split_count; ++i) {
    CurveSurfaceHit *piece_a, *piece_b;
    if (i < curve->split_count) {
      piece_a = take_before(&lists[0], curve->split_params[i]);
      piece_b = take_before(&lists[1], curve->split_params[i]);
    } else {
      piece_a = lists[0];
      piece_b = lists[1];
      lists[0] = lists[1] = nullptr;
    }
    keep();
    if (piece_a == nullptr && piece_b == nullptr) continue;
    HitListOwner piece_owner_a(piece_a), piece_owner_b(piece_b);
    bi_fill_hit_codes(&side_a, piece_a, &side_b, piece_b, curve);
    piece_owner_a.release();
    piece_owner_b.release();
    bi_merge_hit_lists(a, ta, &side_a, b, tb, &side_b, curve, piece_a, piece_b);
  }
}
