/*
 * Classifies one edge against a body, face, edge or point and keeps the answer in a record: an
 * outside flag, a kind, and a list of meeting points or of curve pair points. The constructor
 * places the edge, picks a classifier by the target's class and frees the lists if that classifier
 * raises. The classifiers build on one another through nested records: a body is met face by face,
 * a face without surface edge by edge, and a point edge as a point. For a body the merged meetings
 * are then walked from the edge's start, each point taking its state from the one before and from
 * point-in-body samples. Helpers at the end copy a placed edge, climb from an object to its body's
 * transform and collect ring or wire edges.
 */
#include "curveint/containment/edge_containment.h"

#include <cmath>
#include <memory>
#include <new>

#include "curveint/curve_pair_lists.h"
#include "curveint/edge_intersect_edge.h"
#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/debug_list.h"
#include "model/objects/journal.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/operation_workers.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "curveint/containment/edge_face_hits.h"
#include "curveint/closest_points/face_closest_point.h"
#include "curveint/containment/point_containment.h"
#include "curveint/face_query_hooks.h"
#include "model/topology/body_walks.h"
#include "platform/structured_exception.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"

TraceOption trace_edge_containment("trace_edge_containment");

namespace {

constexpr unsigned TRACE_RESULTS = 30;
constexpr unsigned TRACE_LISTS = 40;
// Owner links from any topology object up to its body: vertex, edge, half-edge, loop, face,
// shell, region, body, with face groups nested at most this deep on the way.
constexpr int OWNER_WALK_LIMIT = 64;

// Needs both the option at the given level and an open debug file, so callers may write to
// g_debug_file without testing it again.
bool tracing(unsigned level) { return trace_edge_containment.at(level) && g_debug_file != nullptr; }

double distance_between(const Point3 &a, const Point3 &b) {
  Vector3 gap;
  return vec3_length(point3_diff(gap, a, b));
}

// The limit is inclusive: points exactly g_resolution apart count as the same point.
bool within_resolution(const Point3 &a, const Point3 &b) { return distance_between(a, b) <= g_resolution; }

using ContainmentHolder = std::unique_ptr<EdgeContainment, void (*)(EdgeContainment *)>;

// The edge transform is null because callers pass an edge that is already placed; giving it again
// would move the edge twice. The holder frees the nested record and its lists, so whatever a
// caller wants to keep must be copied out first.
ContainmentHolder inner_containment(Edge *edge, ModelObject *target, const Transform *target_transform) {
  return ContainmentHolder(new EdgeContainment(edge, target, nullptr, nullptr, target_transform),
                           edge_containment_destroy);
}

// The copy starts unlinked, with a null next, so the caller can append it to another list while
// the source list stays whole. The surface parameter and the range are not constructor arguments
// and are carried over one by one.
IntersectionPoint *copy_point(const IntersectionPoint &p) {
  auto *copy = new IntersectionPoint(nullptr, p.position, p.parameter, p.relation_before, p.relation_after);
  copy->relation_after = p.relation_after;
  copy->surface_param = p.surface_param;
  copy->range_flag = p.range_flag;
  copy->range_low = p.range_low;
  copy->range_high = p.range_high;
  return copy;
}

// Puts the new point in front of next and gives it the same relation on both sides. Nesting two
// calls therefore builds a two-point piece from its back to its front.
CurvePairPoint *pair_point(CurvePairPoint *next, const Point3 &at, double a, double b, int relation) {
  auto *r = new CurvePairPoint(next, at, a, b);
  r->relation_before = r->relation_after = relation;
  return r;
}

bool has_on_side(const IntersectionPoint *p) { return p->relation_before == CS_ON || p->relation_after == CS_ON; }
bool is_touching(int state) { return state == CS_TOUCH_INSIDE || state == CS_TOUCH_OUTSIDE; }
bool runs_inside(int state) { return state == CS_INSIDE || state == CS_TOUCH_INSIDE; }
bool runs_outside(int state) { return state == CS_OUTSIDE || state == CS_TOUCH_OUTSIDE; }
// A sample on the boundary counts with the inside: the edge touches there from within.
bool class_inside(int result) { return result == CONTAINMENT_INSIDE || result == CONTAINMENT_ON; }

// One point-in-body test in a nested frame of its own, so that the changes it makes are a step of
// their own and the journal can be read past it. Answers the class, or 0 with *code the error the
// test raised (the step then closes as failed).
int nested_point_in_body(const Point3 &p, Body *body, int *code) {
  *code = 0;
  // The step, call and frame are opened in this order and closed below in reverse. The closing
  // calls stand after the catch blocks, so they run for a finished test and for a caught error
  // alike.
  int result = CONTAINMENT_UNCLASSIFIED;
  opframe_step_begin(1);
  opframe_call_enter();
  opframe_frame_enter();
  bool nested_part_open = false;
  try {
    if (journal_is_on() != 0) {
      journal_write_begin_mark();
      // Remembered so that the end mark is written only when a begin mark was, even if the test
      // raises in between or the journal is off.
      nested_part_open = true;
    }
    checkpoint("edge containment: point in body");
    result = point_in_body(&p, body);
    opframe_step_done();
  } catch (const PlatformException &error) {
    *code = error.code();
  } catch (const std::bad_alloc &) {
    *code = MSG_POOL_NO_MEMORY;
  }
  // An error can still arrive after result was assigned, from closing the step, so the class is
  // reset here to keep the rule that a nonzero code comes with no class.
  if (*code != 0) result = CONTAINMENT_UNCLASSIFIED;
  if (nested_part_open) journal_write_end_mark();
  opframe_frame_leave();
  opframe_call_leave();
  OpResult step;
  // The step's outcome carries the error code, which is how a raised test closes the step as
  // failed; zero closes it as done.
  step.code = *code;
  opframe_step_end(&step, 1);
  return result;
}

// The body-target walk over the merged meetings of one edge. The faces were met with the target
// transform placing the body; point-in-body places it by its own transform, so each test point is
// first taken from the one placement into the other.
class BodyClassifier {
 public:
  BodyClassifier(Edge *w, Body *body, const Transform *target_transform) : w_(w), body_(body) {
    w->start_param(&ts_);
    w->end_param(&te_);
    Transform unplace;
    // A sample point is in the space where the target transform placed the body. Undoing that
    // transform first and then applying the body's own gives the point where point-in-body expects
    // it; a body without a transform contributes a null one.
    transform_inverse(target_transform, unplace);
    transform_compose(to_body_, &unplace, body->transform != nullptr ? &body->transform->placement : nullptr);
  }
  double ts() const { return ts_; }
  double te() const { return te_; }

  // The class of a point between edge parameters u and v; a test that raises is tried once more at
  // another point of the same stretch before its error is raised again.
  int sample(double u, double v) const {
    // Only an error leads to the second try. A class returned without one is final, and if both
    // tries fail it is the second error that is raised.
    int code = 0;
    int result = test(point_at((u + v) * EDGE_CONTAINMENT_SAMPLE_FRACTION), &code);
    if (code == 0) return result;
    result = test(point_at(u + (v - u) * EDGE_CONTAINMENT_RETRY_FRACTION), &code);
    if (code != 0) raise_error(code);
    return result;
  }
  // The class of the edge's start: an error of its test is raised again, since no other point
  // could stand for it.
  int start_class() const {
    int code = 0;
    const int result = test(*w_->start_position(), &code);
    if (code != 0) raise_error(code);
    return result;
  }

 private:
  int test(const Point3 &p, int *code) const {
    Point3 placed;
    point3_transform(placed, p, &to_body_);
    return nested_point_in_body(placed, body_, code);
  }
  Point3 point_at(double edge_param) const {
    // An edge without curve has a single position, so each parameter answers its start. On an edge
    // with sense 1 the curve runs the other way and the edge parameter is negated: edge parameter
    // 3 is curve parameter -3.
    Point3 p = *w_->start_position();
    if (w_->curve != nullptr)
      w_->curve->definition()->point_at(&p, w_->sense == 1 ? -edge_param : edge_param, 0, 0);
    return p;
  }
  Edge *w_;
  Body *body_;
  Transform to_body_;
  double ts_ = 0.0, te_ = 0.0;
};

// Gives the first meeting its states; later points build on its relation_after, so it must be done
// before them. For a plain crossing away from the start no sample is taken: with the start
// outside, the point becomes outside before and inside after.
void classify_first_point(IntersectionPoint *p, const BodyClassifier &walk, bool start_in) {
  const IntersectionPoint *n = p->next;
  const bool touching = is_touching(p->relation_before) || is_touching(p->relation_after);
  if (std::fabs(walk.ts() - p->parameter) < g_direction_tolerance) {
    // Nothing of the edge lies before its start, so that side stays undecided. The side after it
    // is sampled up to the next meeting, or over the whole edge when this is the only one, unless
    // the edge already runs on the boundary there.
    p->relation_before = CS_UNDECIDED;
    if (p->relation_after == CS_ON) return;
    const bool touching_after = is_touching(p->relation_after);
    const int result = n != nullptr ? walk.sample(p->parameter, n->parameter) : walk.sample(walk.ts(), walk.te());
    if (class_inside(result))
      p->relation_after = touching_after ? CS_TOUCH_INSIDE : CS_INSIDE;
    else
      p->relation_after = touching_after ? CS_TOUCH_OUTSIDE : CS_OUTSIDE;
  } else if (p->relation_after == CS_ON) {
    // Up to the first meeting the edge stays on the side of its start, so the start's class
    // settles this side without a sample. It is a touch because the edge goes on along the
    // boundary instead of crossing it.
    p->relation_before = start_in ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
  } else if (touching) {
    p->relation_before = start_in ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
    // A touch need not change sides, so the stretch after it is sampled instead of taking the
    // opposite of the start.
    const int result = walk.sample(p->parameter, n != nullptr ? n->parameter : walk.te());
    p->relation_after = class_inside(result) ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
  } else {
    p->relation_before = start_in ? CS_INSIDE : CS_OUTSIDE;
    p->relation_after = start_in ? CS_OUTSIDE : CS_INSIDE;
  }
}

// Needs q, the point before p, to be classified already, since its relation_after describes the
// stretch shared with p. Take an edge that starts outside, with meetings at 2 and 5 and its end at
// 7: the first gives outside then inside, so the second is inside before, and a sample between 5
// and 7 gives the side after.
void classify_later_point(IntersectionPoint *p, const IntersectionPoint *q, const BodyClassifier &walk) {
  const IntersectionPoint *n = p->next;
  const bool touching = is_touching(p->relation_before) || is_touching(p->relation_after);
  // After the last meeting the stretch to sample runs to the end of the edge.
  const double stretch_end = n != nullptr ? n->parameter : walk.te();
  if (p->relation_after == CS_ON) {
    // The edge arrives from a side and goes on along the boundary, so the side it comes from is
    // recorded as a touch. A q that itself leaves along the boundary passes its state on
    // unchanged.
    p->relation_before = runs_inside(q->relation_after)    ? CS_TOUCH_INSIDE
                         : runs_outside(q->relation_after) ? CS_TOUCH_OUTSIDE
                                                           : q->relation_after;
  } else if (runs_inside(q->relation_after) || runs_outside(q->relation_after)) {
    if (runs_inside(q->relation_after))
      p->relation_before = touching ? CS_TOUCH_INSIDE : CS_INSIDE;
    else
      p->relation_before = touching ? CS_TOUCH_OUTSIDE : CS_OUTSIDE;
    // The side after p is tested, not taken as the opposite of the side before: a meeting with one
    // face of the body does not prove that the edge passes through the boundary.
    const bool in = class_inside(walk.sample(p->parameter, stretch_end));
    if (touching)
      p->relation_after = in ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
    else
      p->relation_after = in ? CS_INSIDE : CS_OUTSIDE;
  } else if (q->relation_after == CS_ON) {
    // The edge leaves the boundary here. The stretch before ran on it, and only the stretch after
    // needs a sample, recorded as a touch because the boundary is left, not crossed.
    p->relation_before = CS_ON;
    p->relation_after = class_inside(walk.sample(p->parameter, stretch_end)) ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
  } else if (class_inside(walk.sample(q->parameter, p->parameter))) {
    p->relation_before = touching ? CS_TOUCH_INSIDE : CS_INSIDE;
    p->relation_after = touching ? CS_TOUCH_OUTSIDE : CS_OUTSIDE;
  } else {
    p->relation_before = touching ? CS_TOUCH_OUTSIDE : CS_OUTSIDE;
    p->relation_after = touching ? CS_TOUCH_INSIDE : CS_INSIDE;
  }
}

// Every point of the list has the edge inside on both sides; the first may start the edge or
// follow an outside touch.
bool all_inside(const IntersectionPoint *list) {
  for (const IntersectionPoint *p = list; p != nullptr; p = p->next) {
    // The relaxed test on the side before holds for the head of the list only; a later point with
    // an undecided or outside touch there makes the answer false.
    const bool before_ok = runs_inside(p->relation_before) ||
                           (p == list && (p->relation_before == CS_UNDECIDED || p->relation_before == CS_TOUCH_OUTSIDE));
    if (!before_ok || !runs_inside(p->relation_after)) return false;
  }
  return true;
}

void classify_against_body(EdgeContainment *r, Edge *w, Body *body, const Transform *tt) {
  r->outside = 0;
  Box3 body_extent, edge_extent;
  body_box(&body_extent, body, tt);
  edge_box(&edge_extent, w, nullptr);
  // Boxes that do not overlap rule out a meeting, so the costly face tests are skipped. A body
  // without a region or shell has no boundary to meet and is answered as outside too.
  if (!box3_overlap(&body_extent, &edge_extent) || body->first_region == nullptr ||
      body->first_region->first_shell == nullptr) {
    r->outside = 1;
    return;
  }
  ObjectList faces;
  for_each_body_face(body, [&](Face *face) { faces.add(face); });
  if (faces.count() == 0) {
    r->outside = 1;
    return;
  }
  IntersectionPoint **tail = &r->points;
  for (int i = 0; i < faces.count(); ++i) {
    const ContainmentHolder meeting = inner_containment(w, faces.get(i), tt);
    if (meeting->outside != 0) continue;
    // The nested record frees its own points when the holder goes at the end of this turn, so they
    // are copied and appended. Faces are taken in body order, which leaves the joined list
    // unordered along the edge until the sort below.
    for (const IntersectionPoint *p = meeting->points; p != nullptr; p = p->next) {
      *tail = copy_point(*p);
      tail = &(*tail)->next;
    }
  }
  csi_point_list_sort(&r->points);
  // The kind is settled before coincident meetings are merged. One point with the edge on the
  // boundary at either side is enough to turn a crossing into an edge on the body.
  r->kind = EDGE_CROSSES_BODY;
  for (const IntersectionPoint *p = r->points; p != nullptr; p = p->next)
    if (has_on_side(p)) r->kind = EDGE_ON_BODY;
  // Meetings with two faces at one edge parameter (at a boundary edge of both) are one point; a
  // point on the boundary gives the kept one its states.
  for (IntersectionPoint *kept = r->points; kept != nullptr && kept->next != nullptr;) {
    // Only neighbours are compared, which relies on the sort above. After a removal kept stays in
    // place, so a whole run falls into its first point: parameters 1, 1, 1 and 4 leave 1 and 4.
    IntersectionPoint *p = kept->next;
    if (std::fabs(p->parameter - kept->parameter) < g_direction_tolerance) {
      if (has_on_side(p)) {
        kept->relation_before = p->relation_before;
        kept->relation_after = p->relation_after;
      }
      kept->next = p->next;
      delete p;
    } else {
      kept = p;
    }
  }

  BodyClassifier walk(w, body, tt);
  const int start_class = walk.start_class();
  // A start on the boundary counts as inside, the same rule that class_inside applies to the
  // samples.
  const bool start_in = start_class == CONTAINMENT_INSIDE || start_class == CONTAINMENT_ON;
  if (r->points != nullptr) {
    classify_first_point(r->points, walk, start_in);
    IntersectionPoint *last = r->points;
    for (IntersectionPoint *q = r->points; q->next != nullptr; q = q->next) {
      // Strictly from front to back, since each call reads the relation_after that the call before
      // it has written.
      classify_later_point(q->next, q, walk);
      last = q->next;
    }
    // Nothing of the edge lies beyond its end. The side after a meeting there was sampled over a
    // stretch of almost no length, so that class is discarded.
    if (std::fabs(walk.te() - last->parameter) < g_direction_tolerance) last->relation_after = CS_UNDECIDED;
  }
  // An edge that meets no face cannot change sides, so the class of its start holds for all of it.
  // Inside gives an edge in the body; a class other than inside or on, the unclassified one
  // included, counts as outside.
  if (r->points == nullptr) {
    if (start_class == CONTAINMENT_INSIDE)
      r->kind = EDGE_IN_BODY;
    else if (start_class != CONTAINMENT_ON)
      r->outside = 1;
  } else if (all_inside(r->points)) {
    // all_inside also accepts an outside touch before the first point. When that is the only
    // point, the start must itself be inside or on the boundary before the edge counts as in the
    // body.
    if (r->points->next != nullptr || class_inside(walk.start_class())) r->kind = EDGE_IN_BODY;
  }
}

void classify_against_face(EdgeContainment *r, Edge *w, Face *face, const Transform *tt) {
  r->outside = 0;
  Box3 face_extent, edge_extent;
  face_box(&face_extent, face, tt);
  if (!box3_overlap(&face_extent, edge_box(&edge_extent, w, nullptr))) {
    r->outside = 1;
    return;
  }
  // An edge without curve is a single point. It belongs to the face when the nearest point of the
  // face is within resolution of it; a face without loops is its whole surface, so the foot point
  // on that surface serves instead.
  if (w->curve == nullptr) {
    const Point3 *p = w->start_position();
    const std::unique_ptr<SurfaceDef> surface(
        face->surface != nullptr ? face->surface->transformed_definition(tt, 0) : nullptr);
    if (surface == nullptr || p == nullptr) {
      r->outside = 1;
      return;
    }
    Point3 foot;
    bool found = true;
    if (face->first_loop != nullptr)
      found = face_closest_point(p, face, &foot, const_cast<Transform *>(tt)) == 1;
    else
      surface->project_point(p, &foot, nullptr, nullptr, nullptr, nullptr);
    if (!found || !within_resolution(*p, foot)) {
      r->outside = 1;
      return;
    }
    // The foot is already known to belong to the face, so if the test does not find it strictly
    // inside, it lies on the boundary. Without loops there is no boundary and the point is inside.
    const bool inside = face->first_loop == nullptr || hooked_point_in_face(&foot, face, tt, nullptr) == PIF_INSIDE;
    r->kind = inside ? EDGE_IN_FACE : EDGE_ON_FACE_BOUNDARY;
    r->points = new IntersectionPoint(nullptr, foot, EDGE_CONTAINMENT_NO_PARAM, CS_ON, CS_ON);
    surface->param_of_point(&r->points->surface_param, &foot, nullptr);
    return;
  }
  if (face->surface == nullptr) {
    // Without a surface only the boundary can be met; meeting none of it is meeting nothing.
    r->outside = 1;
    ObjectList edges;
    ring_edges_collect(face, &edges);
    CurvePairPoint **tail = &r->pair_points;
    for (int i = 0; i < edges.count(); ++i) {
      const ContainmentHolder meeting = inner_containment(w, edges.get(i), tt);
      if (meeting->outside != 0) continue;
      r->outside = 0;
      r->kind = EDGE_MEETS_FACE;
      // The nested record owns these points and frees them at the end of the turn, so copies are
      // appended. They stay grouped by ring edge, in the order in which the edges were collected.
      for (const CurvePairPoint *p = meeting->pair_points; p != nullptr; p = p->next) {
        auto *copy = new CurvePairPoint(nullptr, p->position, p->param_a, p->param_b);
        copy->relation_before = p->relation_before;
        copy->relation_after = p->relation_after;
        *tail = copy;
        tail = &copy->next;
      }
    }
    return;
  }
  r->points = edge_face_hits(w, face, nullptr, tt);
  if (r->points == nullptr) {
    r->outside = 1;
    return;
  }
  r->kind = EDGE_MEETS_FACE;
  // In the face from end to end: the stretches between the points all lie in the face, and the
  // points reach both of the edge's ends (a piece in the middle has the same states).
  IntersectionPoint *last = r->points;
  while (last->next != nullptr) last = last->next;
  // Needs at least two points, the first at the edge's start and the last at its end. If the edge
  // runs from 0 to 10 and lies in the face from 0 to 4 only, the last point misses the end, and
  // the result is a part in the face.
  bool whole = r->points->next != nullptr && within_resolution(r->points->position, *w->start_position()) &&
               within_resolution(last->position, *w->end_position());
  bool part = false;
  for (const IntersectionPoint *p = r->points; p != nullptr; p = p->next) {
    part = part || has_on_side(p);
    // The outer sides of the first and last points are left out of the test, since they face away
    // from the stretches between the points.
    if (p != r->points && p->relation_before != CS_ON) whole = false;
    if (p->next != nullptr && p->relation_after != CS_ON) whole = false;
  }
  if (whole)
    r->kind = EDGE_IN_FACE;
  else if (part)
    r->kind = EDGE_PART_IN_FACE;
}

// Drops the coincident pieces shorter than the parameter tolerance on either curve; answers
// whether any piece remains.
bool drop_short_pieces(CurvePairPoint **list) {
  bool pieces = false;
  for (CurvePairPoint **link = list; *link != nullptr;) {
    CurvePairPoint *p = *link;
    // A piece is two neighbouring points, the first with a coincident relation_after. The walk
    // moves by two over a piece and by one over an isolated point; a coincident point without a
    // successor counts as isolated.
    if (p->relation_after == PAIR_COINCIDENT && p->next != nullptr) {
      CurvePairPoint *end = p->next;
      if (std::fabs(end->param_a - p->param_a) < g_direction_tolerance ||
          std::fabs(end->param_b - p->param_b) < g_direction_tolerance) {
        *link = end->next;
        // Both ends go together, as one alone would read as an isolated point. The link was moved
        // past them before they are freed and stays where it is, so the point that follows is
        // looked at next.
        delete p;
        delete end;
        continue;
      }
      pieces = true;
      link = &end->next;
    } else {
      link = &p->next;
    }
  }
  return pieces;
}

// On a closed edge a piece ending at the seam also shows as an isolated point there: that point is
// dropped. Answers whether any isolated point remains.
bool drop_seam_points(CurvePairPoint **list, bool pieces, const Point3 *seam) {
  bool isolated = false;
  for (CurvePairPoint **link = list; *link != nullptr;) {
    CurvePairPoint *p = *link;
    // Steps over both ends of a piece, so that only isolated points are ever candidates for
    // removal.
    if (p->relation_after == PAIR_COINCIDENT && p->next != nullptr) {
      link = &p->next->next;
      continue;
    }
    bool drop = false;
    // Without a piece or a closed edge there is nothing a point could duplicate, so every isolated
    // point is kept.
    if (pieces && seam != nullptr) {
      for (const CurvePairPoint *s = *list; s != nullptr; s = s->next) {
        if (s->relation_after != PAIR_COINCIDENT || s->next == nullptr) continue;
        const CurvePairPoint *piece_end = nullptr;
        if (within_resolution(p->position, s->position))
          piece_end = s;
        else if (within_resolution(p->position, s->next->position))
          piece_end = s->next;
        if (piece_end == nullptr) {
          // Together with the loop's own step this passes both ends of a piece that does not touch
          // the point.
          s = s->next;
          continue;
        }
        // The first piece with an end at the point decides. The point is dropped if that end is at
        // the seam; one at a piece end elsewhere on the edge stays.
        drop = within_resolution(piece_end->position, *seam);
        break;
      }
    }
    if (drop) {
      *link = p->next;
      delete p;
    } else {
      isolated = true;
      link = &p->next;
    }
  }
  return isolated;
}

// The two points may match the vertices in either order, since the edges can run in opposite
// directions. Both end positions of the edge must exist.
bool at_both_vertices(const CurvePairPoint *a, const CurvePairPoint *b, Edge *edge) {
  const Point3 &s = *edge->start_position();
  const Point3 &e = *edge->end_position();
  return (within_resolution(a->position, s) && within_resolution(b->position, e)) ||
         (within_resolution(a->position, e) && within_resolution(b->position, s));
}

void classify_against_edge(EdgeContainment *r, Edge *w, Edge *target, const Transform *tt) {
  // With a transform this owns a placed copy of the target, and t2 is valid only until the
  // function returns. The results hold positions and parameters, not pointers to the copy.
  const PlacedEdge placed(target, tt);
  Edge *t2 = placed.get();
  // Outside is the answer for each early return below; it is cleared only where a meeting has been
  // found.
  r->outside = 1;
  const Point3 *w_start = w->start_position();
  const Point3 *t_start = t2->start_position();
  if (w_start == nullptr || t_start == nullptr) return;
  if (w->curve == nullptr && t2->curve == nullptr) {
    if (!within_resolution(*w_start, *t_start)) return;
    r->outside = 0;
    r->kind = EDGES_COINCIDE;
    // Two equal points stored as one coincident piece of no length, so a reader that walks pieces
    // by two points finds both ends. Neither edge has a parameter here.
    r->pair_points = pair_point(pair_point(nullptr, *w_start, EDGE_CONTAINMENT_NO_PARAM, EDGE_CONTAINMENT_NO_PARAM,
                                           PAIR_COINCIDENT),
                                *w_start, EDGE_CONTAINMENT_NO_PARAM, EDGE_CONTAINMENT_NO_PARAM, PAIR_COINCIDENT);
    return;
  }
  if (w->curve == nullptr || t2->curve == nullptr) {
    // One point edge: the other edge against its point.
    Edge *curved = w->curve != nullptr ? w : t2;
    Edge *point_edge = w->curve != nullptr ? t2 : w;
    // The transform is null because both edges are already placed at this point. The nested record
    // classifies the curved edge, so the parameter it finds is in param_a whichever edge that was.
    const ContainmentHolder meeting = inner_containment(curved, point_edge->start_vertex->point, nullptr);
    if (meeting->kind == POINT_OFF_EDGE || meeting->pair_points == nullptr) return;
    const double found = meeting->pair_points->param_a;
    // In the result param_a always belongs to w and param_b to the target, so the found parameter
    // goes to the side of the curved edge and the other side gets the no-parameter mark.
    const double a = curved == w ? found : EDGE_CONTAINMENT_NO_PARAM;
    const double b = curved == w ? EDGE_CONTAINMENT_NO_PARAM : found;
    const Point3 &at = *point_edge->start_position();
    r->outside = 0;
    r->kind = EDGES_MEET;
    r->pair_points = pair_point(pair_point(nullptr, at, a, b, PAIR_COINCIDENT), at, a, b, PAIR_COINCIDENT);
    return;
  }
  CurvePairPoint *list = nullptr;
  edge_intersect_edge(w, t2, &list, g_resolution, g_direction_tolerance);
  r->pair_points = list;
  // Edge parameters, walking along the edge.
  curve_pair_list_unreverse(r->pair_points, w->sense == 1 ? 1 : 0, t2->sense == 1 ? 1 : 0);
  intersection_list_sort(&r->pair_points, 0, 0);
  // Closed is told by one shared vertex, not by equal positions, so an edge with two separate
  // vertices at one place counts as open.
  const bool closed_w = w->start_vertex == w->end_vertex;
  const bool closed_t = t2->start_vertex == t2->end_vertex;
  // Must come before the seam test: that test compares isolated points with the pieces that are
  // left, and a piece too short to keep must not remove one.
  const bool pieces = drop_short_pieces(&r->pair_points);
  const Point3 *seam = closed_w ? w_start : closed_t ? t_start : nullptr;
  const bool isolated = drop_seam_points(&r->pair_points, pieces, seam);
  // Dropping short pieces can empty the list; the edges then count as apart, with outside still
  // set from above.
  if (r->pair_points == nullptr) return;
  r->outside = 0;
  r->kind = isolated ? EDGES_MEET : EDGES_OVERLAP;
  const CurvePairPoint *first = r->pair_points;
  const CurvePairPoint *second = first->next;
  // Exactly two points, both coincident, may be a single piece covering both edges. It must reach
  // both vertices of each: an edge from 0 to 10 over one from 0 to 6 shares 0 to 6, which fills
  // the second but not the first, so they overlap.
  if (second != nullptr && second->next == nullptr && first->relation_before == PAIR_COINCIDENT &&
      second->relation_before == PAIR_COINCIDENT) {
    r->kind = at_both_vertices(first, second, w) && at_both_vertices(first, second, t2) ? EDGES_COINCIDE
                                                                                        : EDGES_OVERLAP;
  }
}

void classify_against_point(EdgeContainment *r, Edge *w, const PointEntity *target, const Transform *tt) {
  Point3 p;
  point3_transform(p, target->position, tt);
  // A miss is reported through the kind, not through outside, which stays 0 for a point target.
  // Callers have to compare the kind with POINT_OFF_EDGE.
  r->kind = POINT_OFF_EDGE;
  r->outside = 0;
  if (w->curve == nullptr) {
    const Point3 *start = w->start_position();
    if (start != nullptr && within_resolution(*start, p)) r->kind = POINT_ON_EDGE;
    // Stored whether or not the point was near enough, so for an edge without curve the list alone
    // does not prove a hit.
    r->pair_points = pair_point(nullptr, p, EDGE_CONTAINMENT_NO_PARAM, EDGE_CONTAINMENT_NO_PARAM, PAIR_UNCLASSIFIED);
    return;
  }
  const CurveDef *curve = w->curve->definition();
  double t = curve->param_of_point(&p, nullptr);
  Point3 on_curve;
  // The nearest parameter exists for points far from the curve too, so the point at that parameter
  // is compared with p before the parameter is trusted.
  if (!within_resolution(*curve->point_at(&on_curve, t, 0, 0), p)) return;
  double ts = 0.0, te = 0.0;
  w->start_param(&ts);
  w->end_param(&te);
  // The stretch is turned into curve parameters, where t lives. With sense 1 the ends are negated
  // and change places: edge parameters 2 to 5 become -5 to -2, which keeps lo below hi.
  double lo = w->sense == 1 ? -te : ts;
  double hi = w->sense == 1 ? -ts : te;
  const double period = curve->period();
  if (std::isfinite(period) && period > 0.0 && std::isfinite(t)) {
    // The stretch may start anywhere and wrap past the period: the point is taken in the period
    // that starts at the stretch's low end.
    t += period * std::ceil((lo - g_resolution - t) / period);
  }
  if (Interval(lo, hi).contains_value(t) == 0) return;
  r->kind = POINT_ON_EDGE;
  r->pair_points = pair_point(nullptr, p, t, EDGE_CONTAINMENT_NO_PARAM, PAIR_UNCLASSIFIED);
}

const char *target_class_name(const ModelObject *target) {
  if (topology_is<Body>(target)) return "body";
  if (topology_is<Face>(target)) return "face";
  if (topology_is<Edge>(target)) return "edge";
  if (topology_is<PointEntity>(target)) return "point";
  return "unsupported target";
}

}  // namespace

EdgeContainment::EdgeContainment(Edge *classified, ModelObject *against, EdgeContainment *chain,
                                 const Transform *edge_transform, const Transform *target_transform)
    : next(chain), edge(classified), target(against), outside(0), kind(0), pair_points(nullptr), points(nullptr) {
  if (tracing(TRACE_RESULTS)) {
    std::fprintf(g_debug_file, "edge containment: edge ");
    debug_print_pointer(classified, g_debug_file);
    std::fprintf(g_debug_file, " against %s ", target_class_name(against));
    debug_print_pointer(against, g_debug_file);
    debug_newline(g_debug_file);
    if (tracing(TRACE_LISTS)) debug_print_graph(classified, g_debug_file);
  }
  // The lists are freed if the classification raises, as the record never comes to be.
  struct Lists {
    EdgeContainment *record;
    ~Lists() {
      if (record == nullptr) return;
      intersection_list_free(&record->pair_points);
      csi_point_list_free(&record->points);
    }
  } lists{this};
  const PlacedEdge placed(classified, edge_transform);
  // The record keeps the caller's edge, while a placed copy is deleted when the constructor ends.
  // A classifier must therefore not store w or anything belonging to it.
  Edge *w = placed.get();
  if (topology_is<Body>(against)) {
    classify_against_body(this, w, static_cast<Body *>(against), target_transform);
  } else if (topology_is<Face>(against)) {
    classify_against_face(this, w, static_cast<Face *>(against), target_transform);
  } else if (topology_is<Edge>(against)) {
    classify_against_edge(this, w, static_cast<Edge *>(against), target_transform);
  } else if (topology_is<PointEntity>(against)) {
    classify_against_point(this, w, static_cast<PointEntity *>(against), target_transform);
  } else {
    // An unsupported target is no error: the record reads as outside with kind 0 and empty lists.
    outside = 1;
    if (g_debug_file != nullptr) std::fprintf(g_debug_file, "edge containment: the target is not a body, face, edge or point\n");
  }
  // Disarms the guard: from here the lists belong to the finished record and are freed by
  // edge_containment_destroy.
  lists.record = nullptr;
  if (tracing(TRACE_RESULTS)) edge_containment_print(this, g_debug_file, "edge containment");
}

// Accepts null. It frees the two lists and this one record and does not follow next, so the owner
// of a chain has to walk it and read next before each call.
void edge_containment_destroy(EdgeContainment *record) {
  if (record == nullptr) return;
  intersection_list_free(&record->pair_points);
  csi_point_list_free(&record->points);
  delete record;
}

void edge_containment_print(const EdgeContainment *record, FILE *stream, const char *title) {
  if (stream == nullptr || record == nullptr) return;
  const char *name = title != nullptr ? title : "";
  const ModelObject *target = record->target;
  std::fprintf(stream, "%s: against %s: ", name, target_class_name(target));
  if (record->outside != 0) {
    std::fprintf(stream, "outside\n");
    return;
  }
  std::fprintf(stream, "kind %d\n", record->kind);
  if (topology_is<Body>(target)) {
    csi_point_list_print(record->points, stream, "points");
  } else if (topology_is<Face>(target)) {
    // A face with a surface, or a point edge, fills points; a face without surface fills
    // pair_points. Only the list in use is printed.
    if (record->points != nullptr) csi_point_list_print(record->points, stream, "points");
    if (record->pair_points != nullptr) intersection_list_print(record->pair_points, stream, "pair points");
  } else {
    intersection_list_print(record->pair_points, stream, "pair points");
  }
}

Edge *edge_copy_transformed(Edge *edge, const Transform *t) {
  const Point3 *start = edge->start_position();
  const Point3 *end = edge->end_position();
  // A missing start is replaced by the origin and a missing end by the start, so the copy has
  // vertices even where the source has no positions.
  Point3 a = start != nullptr ? *start : Point3(0.0, 0.0, 0.0);
  Point3 b = end != nullptr ? *end : a;
  point3_transform_in_place(a, t);
  point3_transform_in_place(b, t);
  auto *first = new Vertex(new PointEntity(a));
  // A closed edge stays closed: the containment tests tell closed edges by their one vertex.
  Vertex *last = edge->start_vertex == edge->end_vertex ? first : new Vertex(new PointEntity(b));
  CurveEntity *curve = nullptr;
  if (edge->curve != nullptr) {
    const std::unique_ptr<CurveDef> placed(edge->curve->transformed_definition(t, 0));
    curve = curve_def_make_entity(placed.get());
  }
  return new Edge(first, last, curve, edge->sense);
}

PlacedEdge::PlacedEdge(Edge *edge, const Transform *t)
    : edge_(edge), copy_(t != nullptr ? edge_copy_transformed(edge, t) : nullptr) {}

PlacedEdge::~PlacedEdge() {
  if (copy_ != nullptr) delete_object_tree(copy_);
}

// Climbs one owner link per turn until it reaches a body and answers the address of that body's
// own placement, not a copy, so it is valid only as long as the transform entity. Null means a
// body without transform, an object without a body above it, an unlisted class, or too many steps;
// the step limit also ends a circular chain.
Transform *object_body_transform(ModelObject *object) {
  for (int step = 0; object != nullptr && step < OWNER_WALK_LIMIT; ++step) {
    if (topology_is<Body>(object)) {
      TransformEntity *placement = static_cast<Body *>(object)->transform;
      return placement != nullptr ? &placement->placement : nullptr;
    }
    if (topology_is<Vertex>(object)) {
      object = static_cast<Vertex *>(object)->edge(0);
    } else if (topology_is<Edge>(object)) {
      object = static_cast<Edge *>(object)->half_edge;
    } else if (topology_is<HalfEdge>(object)) {
      object = static_cast<HalfEdge *>(object)->owner;
    } else if (topology_is<Loop>(object)) {
      object = static_cast<Loop *>(object)->face;
    } else if (topology_is<Face>(object)) {
      object = static_cast<Face *>(object)->shell;
    } else if (topology_is<FaceGroup>(object)) {
      const FaceGroup *group = static_cast<FaceGroup *>(object);
      // A face group is left downwards: to a face of its own, which leads on to the shell, or else
      // to its first child group, where the same choice is made again.
      object = group->first_own_face != nullptr ? static_cast<ModelObject *>(group->first_own_face)
                                                : group->first_child;
    } else if (topology_is<Shell>(object)) {
      object = static_cast<Shell *>(object)->region;
    } else if (topology_is<Region>(object)) {
      object = static_cast<Region *>(object)->body;
    } else if (topology_is<Wire>(object)) {
      object = static_cast<Wire *>(object)->body;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

// For a face this collects the edges of all its loops, for a body only those of its wires, not of
// its faces. Another class of object adds nothing.
void ring_edges_collect(ModelObject *face_or_body, ObjectList *edges) {
  if (topology_is<Face>(face_or_body)) {
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = static_cast<Face *>(face_or_body)->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      HalfEdge *first = loop->first_half_edge;
      for (HalfEdge *h = first; h != nullptr;) {
        ring.step();
        if (h->edge != nullptr) edges->add(h->edge);
        h = h->next;
        // A closed ring ends on coming back to its first half-edge, an open chain at a null next.
        // The test follows the step so that the first half-edge is not taken for the end at once.
        if (h == first) break;
      }
    }
  } else if (topology_is<Body>(face_or_body)) {
    TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Wire *wire = static_cast<Body *>(face_or_body)->first_wire; wire != nullptr; wire = wire->next) {
      wires.step();
      // A wire's half-edges are linked at their vertices, not in one ring: every one reachable.
      ObjectList half_edges;
      half_edges.add(wire->first_half_edge);
      // The list grows while it is walked and serves as both the queue and the record of what was
      // reached. Neighbours link back to each other, so the loop ends only if add ignores an
      // object already in the list.
      for (int i = 0; i < half_edges.count(); ++i) {
        HalfEdge *half_edge = static_cast<HalfEdge *>(half_edges.get(i));
        for (HalfEdge *linked : {half_edge->next, half_edge->previous, half_edge->partner})
          if (linked != nullptr) half_edges.add(linked);
        if (half_edge->edge != nullptr) edges->add(half_edge->edge);
      }
    }
  }
}

extern "C" {

// The edge and the target are used where they stand, without transforms. The caller owns the
// record and gives it back through lib_delete_edge_containment; null means that the classification
// failed, not that the edge is outside.
EdgeContainment *lib_new_edge_containment(Edge *edge, ModelObject *body_or_face) {
  // The exported boundary: nothing raised inside gets out; the host sees no record.
  try {
    return new EdgeContainment(edge, body_or_face, nullptr, nullptr, nullptr);
  } catch (const PlatformException &) {
    return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void lib_delete_edge_containment(EdgeContainment *record) { edge_containment_destroy(record); }

}  // extern "C"

namespace {

// The outside closest-point operation lies below this layer and reaches the placement through
// its hook.
struct InstallObjectBodyTransformWorker {
  // Runs while this file's static objects are built, so the hook is set without a call from
  // elsewhere; code that runs earlier in static initialisation cannot count on it.
  InstallObjectBodyTransformWorker() { g_operation_workers.object_body_transform = object_body_transform; }
} g_install_object_body_transform_worker;

}  // namespace
