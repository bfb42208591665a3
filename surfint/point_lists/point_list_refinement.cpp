/*
 * Gives the nodes of two intersection lists comparable parameters, then walks each list and puts
 * new nodes into chords that fail a geometric test. The parameters and intervals must be in place
 * before point_list_refine runs, because it reads both. A failing chord yields a blend weight, the
 * weight yields a parameter, and the PointListRefiner looks for points there. One search can serve
 * both lists: one point joins the list being walked, a second goes to its partner. The end of one
 * list may run into the head of the other, so the walks watch for both heads.
 */
#include "surfint/point_lists/point_list_refinement.h"

#include <cmath>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "surfint/point_lists/point_list_constants.h"

const char *chord_reason_name(int reason) {
  switch (reason) {
    case CHORD_PASSES: return "passes";
    case CHORD_ONE_NODE_RING: return "one-node ring";
    case CHORD_POINTS_COINCIDE: return "points coincide";
    case CHORD_GAP_TOO_WIDE: return "parameter gap too wide";
    case CHORD_AGAINST_TANGENTS: return "chord against the tangents";
    case CHORD_TANGENTS_MISS: return "tangent lines do not meet";
    case CHORD_TANGENTS_TURN: return "tangents turn too far";
    case CHORD_LOPSIDED: return "chord lopsided";
    default: return "unknown";
  }
}

// The tests on end points and parameters come first, since the later ones need a chord long enough
// to normalise. For a reason found before the legs are measured, the weight stays at c.
int ssi_chord_refinement(const IntersectionPointNode *p, const IntersectionPointNode *q, double t0, double t1,
                         const ChordTest &test, double *weight) {
  constexpr double c = SSI_BLEND_CONSTANT;
  *weight = c;
  if (p == q) return CHORD_ONE_NODE_RING;
  Vector3 chord;
  point3_diff(chord, q->point, p->point);
  if (vec3_length(chord) < g_resolution) return CHORD_POINTS_COINCIDE;
  if (std::fabs(t1 - t0) > test.max_gap) return CHORD_GAP_TOO_WIDE;
  UnitVector3 e, d0, d1;
  vec3_normalise(e, chord);
  vec3_normalise(d0, p->direction);
  vec3_normalise(d1, q->direction);
  // Written as negated comparisons so that a right angle, or a dot product that is not a number,
  // also counts as against the tangents.
  if (!(vec3_dot(e, d0) > 0.0) || !(vec3_dot(e, d1) > 0.0)) return CHORD_AGAINST_TANGENTS;
  Point3 q0, q1;
  if (test.meet(p->point, d0, q->point, d1, &q0, &q1) == 0) return CHORD_TANGENTS_MISS;
  Point3 m;
  point3_interpolate(m, c, q0, q1);
  Vector3 leg;
  const double e0 = vec3_length(point3_diff(leg, m, p->point));
  const double e1 = vec3_length(point3_diff(leg, m, q->point));
  // The legs add up to at least the chord's length, which has passed the resolution test, so the
  // divisor does not vanish. Legs e0 = 1 and e1 = 3 give a = -c / 2: the weight becomes c - c * c
  // / 2, nearer t0, and the lopsided test compares c / 2 with its limit.
  const double a = c * (e0 - e1) / (e0 + e1);
  // The new point moves toward the end whose leg to the meeting point is shorter.
  *weight = c + c * a;
  if (vec3_dot(d0, d1) < test.min_cosine) return CHORD_TANGENTS_TURN;
  if (c - std::fabs(a) < SSI_LOPSIDED_LIMIT) return CHORD_LOPSIDED;
  *weight = c;
  return CHORD_PASSES;
}

namespace {

// The parameter of the next node of a walk, unwrapped against the head's: *offset holds the
// periods added so far.
double unwrapped(double raw, double head_param, int sense, double period, double *offset) {
  // With period 6, sense 1 and a head at 5, a raw 5.5 stays as it is, while a raw 1 is not above
  // the head and becomes 7. The offset is then 6, so a following raw 2 becomes 8 without another
  // change. A raw value equal to the head's counts as one period on.
  double t = raw + *offset;
  if (sense && t <= head_param) {
    *offset += period;
    t += period;
  } else if (!sense && t >= head_param) {
    *offset -= period;
    t -= period;
  }
  return t;
}

// Assigns the parameters of one list's walk after its head, whose param is set; the walk ends at
// the list's end, back at its head, or at stop_head (not assigned: its unwrapped parameter goes to
// *stop_param). The interval covers the walk up to where it ends, so a list that runs into the
// other list spans the parameters up to that list's head. Returns the node it ended on.
const IntersectionPointNode *assign_walk(const std::function<double(const IntersectionPointNode &)> &param_of,
                                         double period, IntersectionPointNode *head,
                                         const IntersectionPointNode *stop_head, int sense, double *offset,
                                         Interval *interval, double *stop_param) {
  const double head_param = head->param;
  double low = head_param, high = head_param;
  IntersectionPointNode *node = head->next;
  for (; node != nullptr && node != head && node != stop_head; node = node->next) {
    node->param = unwrapped(param_of(*node), head_param, sense, period, offset);
    low = std::fmin(low, node->param);
    high = std::fmax(high, node->param);
  }
  // A closed list covers a whole period wherever its last node lies: with period 6, sense 1 and a
  // head at 5 the interval is 5 to 11.
  if (node == head) {
    *interval = sense ? Interval(low, low + period) : Interval(high - period, high);
    return node;
  }
  // The other list's head widens this interval because the chord leading to it belongs to this
  // walk.
  if (node != nullptr) {
    *stop_param = unwrapped(param_of(*node), head_param, sense, period, offset);
    low = std::fmin(low, *stop_param);
    high = std::fmax(high, *stop_param);
  }
  *interval = Interval(low, high);
  return node;
}

// t moved by whole periods into [low, high]; false when it falls in the gap above high.
bool normalise_into(double *t, const Interval &interval, double period) {
  while (*t > interval.high) *t -= period;
  while (*t < interval.low) *t += period;
  // When the interval is shorter than a period, the second loop can overshoot it. For 1 to 3 with
  // period 6, t = 8 becomes 2 and fits, but t = 5 goes to -1 and back to 5, which lies in the gap.
  return *t <= interval.high;
}

// The chord under test runs from prev to cur. A new node becomes cur while prev stays, so the same
// stretch is split again until it passes, gets too short in parameter or the node count reaches
// its limit; only then does prev move on.
void refine_one(PointListRefiner &refiner, IntersectionPointNode *heads[2], const int senses[2],
                const Interval intervals[2], int k) {
  IntersectionPointNode *head = heads[k];
  if (head == nullptr) return;
  const double period = refiner.period();
  FILE *trace = refiner.trace();
  int count = point_list_length(head, heads[1 - k]);
  IntersectionPointNode *prev = head, *cur = head->next;
  while (cur != nullptr) {
    const IntersectionPointNode *other = heads[1 - k];
    const double t0 = prev->param;
    // A head reached at the end of the walk holds a parameter from elsewhere in the unwrapping.
    // With period 6 and sense 1, a last node at 10 closing onto a head at 5 is compared with 11,
    // not 5, so the gap is 1 and a blended parameter falls between the two ends.
    double t1 = cur->param;
    if (cur == head) {
      t1 += senses[k] ? period : -period;
    } else if (cur == other) {
      while (senses[k] && t1 < t0) t1 += period;
      while (!senses[k] && t1 > t0) t1 -= period;
    }
    double w = SSI_BLEND_CONSTANT;
    // A chord that starts at a POINT_NODE_OUTSIDE node counts as passing without a test.
    int reason = prev->state == POINT_NODE_OUTSIDE ? CHORD_PASSES
                                                   : ssi_chord_refinement(prev, cur, t0, t1, refiner.chord_test(), &w);
    if (trace != nullptr && reason != CHORD_PASSES)
      std::fprintf(trace, "list %d chord %.17g to %.17g: %s\n", k + 1, t0, t1, chord_reason_name(reason));
    if (reason != CHORD_PASSES &&
        (std::fabs(t1 - t0) < refiner.param_tolerance(*prev) || count >= SSI_POINT_LIST_MAX_NODES)) {
      if (trace != nullptr) std::fprintf(trace, "  left: at the parameter tolerance or the node limit\n");
      reason = CHORD_PASSES;
    }
    IntersectionPointNode *found = nullptr;
    if (reason != CHORD_PASSES) {
      const double t = (1.0 - w) * t0 + w * t1;
      found = refiner.points_at(t);
      // Without a point the chord is left alone and the walk goes on as if it had passed.
      if (found != nullptr) {
        IntersectionPointNode *second = found->next;
        if (second != nullptr) {
          point_list_free(&second->next, nullptr);
        }
        found->next = nullptr;
        // Only the first point's orientation is tested; the second is taken for the other list.
        // With senses[0] = 1 and k = 1, a first point that runs forward belongs to list 1, so the
        // second becomes mine.
        const bool first_in_list1 = refiner.runs_forward(*found) == (senses[0] != 0);
        IntersectionPointNode *mine = first_in_list1 == (k == 0) ? found : second;
        IntersectionPointNode *theirs = mine == found ? second : found;
        // The lone point belongs to the partner list; it is deleted before raising because no list
        // owns it yet.
        if (mine == nullptr) {
          delete theirs;
          raise_error(MSG_SSI_GENERATOR_MISSES);
        }
        mine->param = t;
        mine->next = prev->next;
        prev->next = mine;
        ++count;
        if (theirs != nullptr) {
          // The partner's walk may be whole periods away from this one, so t is shifted into its
          // interval first. A point without a partner list, or in the gap that list does not
          // cover, is dropped.
          double t_other = t;
          if (heads[1 - k] == nullptr || !normalise_into(&t_other, intervals[1 - k], period)) {
            delete theirs;
          } else {
            theirs->param = t_other;
            refiner.insert(theirs, &heads[1 - k], senses[1 - k]);
          }
        }
        // The same first node is tested against its new successor.
        cur = mine;
        continue;
      }
    }
    // The chord onto either head is tested before the walk stops here; nodes beyond the partner's
    // head are left to the partner's own walk.
    if (cur == head || cur == heads[1 - k]) break;
    prev = cur;
    cur = cur->next;
  }
}

}  // namespace

void point_lists_set_params(const std::function<double(const IntersectionPointNode &)> &param_of, double period,
                            const Interval &empty, IntersectionPointNode *head1, IntersectionPointNode *head2,
                            int sense1, int sense2, Interval *interval1, Interval *interval2) {
  *interval1 = *interval2 = empty;
  double offset = 0.0;
  bool joined = false;
  if (head1 != nullptr) {
    head1->param = param_of(*head1);
    double head2_param = 0.0;
    // The null check matters: an open list 1 also ends on null, which would equal an absent head2
    // and be dereferenced.
    if (assign_walk(param_of, period, head1, head2, sense1, &offset, interval1, &head2_param) == head2 &&
        head2 != nullptr) {
      head2->param = head2_param;
      joined = true;
    }
  }
  if (head2 != nullptr) {
    // Unless list 1 ran into it, list 2 starts a fresh unwrapping from its head's raw parameter.
    if (!joined) {
      head2->param = param_of(*head2);
      offset = 0.0;
    }
    double head1_param = 0.0;
    assign_walk(param_of, period, head2, head1, sense2, &offset, interval2, &head1_param);
  }
}

void point_list_refine(PointListRefiner &refiner, IntersectionPointNode *head1, IntersectionPointNode *head2,
                       int sense1, int sense2, const Interval &interval1, const Interval &interval2) {
  IntersectionPointNode *heads[2] = {head1, head2};
  const int senses[2] = {sense1, sense2};
  const Interval intervals[2] = {interval1, interval2};
  // List 1 goes first, so the points it adds to list 2 are already there when that list's chords
  // are tested.
  refine_one(refiner, heads, senses, intervals, 0);
  refine_one(refiner, heads, senses, intervals, 1);
}
