// Point relations: the base behaviour, the solution list, and the relations along a curve.

#include "pointeval/evaluation/point_relation.h"

#include <cmath>

#include "geometry/curves/curve_def.h"

// A solution owns its two records but not its successor, so whoever drops a list has to walk it,
// as clear_solutions does.
RelationSolution::~RelationSolution() {
  delete record;
  delete end;
}

void RelationSolution::set_kind_before(const PointRecord *r) {
  kind_before = r->value <= 0.0 ? SIDE_NOT_POSITIVE : SIDE_POSITIVE;
}

void RelationSolution::set_kind_after(const PointRecord *r) {
  kind_after = r->value <= 0.0 ? SIDE_NOT_POSITIVE : SIDE_POSITIVE;
}

// y must directly follow x, or the nodes between them drop out of the list. Sides x already knows
// win over y's, and y's records go with it.
void RelationSolution::absorb(RelationSolution *x, RelationSolution *y) {
  x->next = y->next;
  if (x->kind_before == SIDE_UNDETERMINED) x->kind_before = y->kind_before;
  if (x->kind_after == SIDE_UNDETERMINED) x->kind_after = y->kind_after;
  delete y;
}

PointRelation::~PointRelation() { clear_solutions(); }

void PointRelation::prepare_interval(const PointRecord *, const PointRecord *, int) {}

RelationSolution *PointRelation::new_solution(PointRecord *r) { return new RelationSolution(r); }

void PointRelation::set_solution(RelationSolution *s, int kind_before, int kind_after,
                                 PointRecord *end) {
  s->kind_before = kind_before;
  s->kind_after = kind_after;
  s->end = end;
}

void PointRelation::clear() { clear_solutions(); }

// Copies only the plain sample, even from a derived record; CurveRelation overrides this to keep
// the curve point as well.
PointRecord *PointRelation::keep_record(const PointRecord *r) {
  return r != nullptr ? new PointRecord(*r) : nullptr;
}

int PointRelation::is_tangential(const PointRecord *r) {
  return std::fabs(r->first) < g_resolution ? 1 : 0;
}

int PointRelation::is_coincident_interval(PointRecord *a, PointRecord *b) {
  if (!in_band(a) || !in_band(b) || !tangential(a) || !tangential(b)) return 0;
  if (coincident_records(a, b) != 0) return 0;
  // A null from walk_root counts only while no abort is set, so an aborted walk never passes for a
  // coincident interval.
  return walk_root(a, b) == nullptr && abort_code == RELATION_ABORT_NONE ? 1 : 0;
}

// The difference is signed, so the arguments must come in increasing order: t 5 against a record
// at 2 gives -3 and counts as coincident. The two tests below work the same way.
int PointRelation::coincident_param_record(double t, const PointRecord *r) {
  return r->t - t < g_direction_tolerance ? 1 : 0;
}

int PointRelation::coincident_record_param(const PointRecord *r, double t) {
  return t - r->t < g_direction_tolerance ? 1 : 0;
}

int PointRelation::coincident_records(const PointRecord *a, const PointRecord *b) {
  return b->t - a->t < g_direction_tolerance ? 1 : 0;
}

double PointRelation::period() { return g_unset_double; }

void PointRelation::insert_solution_after(RelationSolution *after, RelationSolution *s) {
  if (after == nullptr) {
    s->next = solutions;
    solutions = s;
  } else {
    s->next = after->next;
    after->next = s;
  }
}

// Takes over the nodes of list. Both lists must already be sorted by t: own 1, 4 and list 2, 4
// become 1, 2, 4 (own), 4 (list).
void PointRelation::merge_solutions(RelationSolution *list) {
  if (solutions == nullptr) {
    solutions = list;
    return;
  }
  RelationSolution head(nullptr);
  RelationSolution *tail = &head;
  RelationSolution *own = solutions;
  while (own != nullptr && list != nullptr) {
    // On equal parameters the relation's own node goes first.
    if (list->record->t < own->record->t) {
      tail->next = list;
      list = list->next;
    } else {
      tail->next = own;
      own = own->next;
    }
    tail = tail->next;
  }
  tail->next = own != nullptr ? own : list;
  solutions = head.next;
  head.next = nullptr;
}

void PointRelation::remove_solution(RelationSolution *s) {
  RelationSolution **link = &solutions;
  while (*link != nullptr && *link != s) link = &(*link)->next;
  // A solution that is not in the list is left alone and not deleted.
  if (*link == nullptr) return;
  *link = s->next;
  // run_start is cleared before the delete so that it never points at a freed node.
  if (run_start == s) run_start = nullptr;
  delete s;
}

void PointRelation::clear_solutions() {
  while (solutions != nullptr) {
    RelationSolution *next = solutions->next;
    delete solutions;
    solutions = next;
  }
  run_start = nullptr;
  run_count = 0;
  abort_code = RELATION_ABORT_NONE;
}

// After an exchange link moves on to x again, so a large parameter travels to the end in one pass:
// 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3. A further pass without exchanges ends the loop.
void PointRelation::sort_solutions() {
  // Exchanges only strictly greater neighbours, so equal parameters keep their order.
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (RelationSolution **link = &solutions; *link != nullptr && (*link)->next != nullptr;
         link = &(*link)->next) {
      RelationSolution *x = *link;
      RelationSolution *y = x->next;
      if (x->record->t > y->record->t) {
        x->next = y->next;
        y->next = x;
        *link = y;
        exchanged = true;
      }
    }
  }
}

// Removes x in favour of its direct successor y, which inherits the sides it does not know itself
// and the start of a run. x is deleted even when the list does not hold it.
void PointRelation::drop_first(RelationSolution *x, RelationSolution *y) {
  RelationSolution **link = &solutions;
  while (*link != nullptr && *link != x) link = &(*link)->next;
  if (*link == x) *link = y;
  if (y->kind_before == SIDE_UNDETERMINED) y->kind_before = x->kind_before;
  if (y->kind_after == SIDE_UNDETERMINED) y->kind_after = x->kind_after;
  if (run_start == x) run_start = y;
  delete x;
}

RelationSolution *PointRelation::last_solution(RelationSolution *start) const {
  RelationSolution *node = start != nullptr ? start : solutions;
  while (node != nullptr && node->next != nullptr) node = node->next;
  return node;
}

// --- relations along a curve ---------------------------------------------------------------

CurveRelation::CurveRelation(CurveAdaptor *curve, double tolerance_)
    : PointRelation(tolerance_), record(curve) {}

// CurvePlaneRelation returns the relation's own record from here, which the next evaluation
// overwrites; keep_record makes a copy that lasts.
PointRecord *CurveRelation::evaluate(double t) {
  record.point.t = t;
  record.point.level = -1;
  return evaluate_at(&record.point);
}

PointRecord *CurveRelation::keep_record(const PointRecord *r) {
  if (r == nullptr) return nullptr;
  if (const auto *on_curve = dynamic_cast<const CurvePointRecord *>(r))
    return new CurvePointRecord(*on_curve);
  return new PointRecord(*r);
}

namespace {

// |dt C'(r.t)|^2 <= g_resolution^2, C' from r's curve point (or the relation's curve).
int within_resolution(const PointRecord *r, double dt, CurvePointRecord &working) {
  // Works on a copy, so neither the record nor the relation's point changes when the derivative
  // has to be computed.
  CurvePoint at = working.point;
  if (const auto *on_curve = dynamic_cast<const CurvePointRecord *>(r)) at = on_curve->point;
  // The point may sit at another parameter than the sample, notably when it is the relation's
  // working point; its cached derivative would then be wrong for r.
  if (at.t != r->t) {
    at.t = r->t;
    at.level = -1;
  }
  if (at.level < 1) at.evaluate(1);
  // Compares squared lengths, so the sign of dt does not matter: speed 10 and dt -0.001 give
  // 0.0001, a step of length 0.01. Where the derivative vanishes, any dt counts as coincident.
  const double step = dt * dt * vec3_dot(at.first, at.first);
  return step <= g_resolution * g_resolution ? 1 : 0;
}

}  // namespace

int CurveRelation::coincident_records(const PointRecord *a, const PointRecord *b) {
  return within_resolution(a, b->t - a->t, record);
}

int CurveRelation::coincident_record_param(const PointRecord *r, double t) {
  return within_resolution(r, t - r->t, record);
}

int CurveRelation::coincident_param_record(double t, const PointRecord *r) {
  return within_resolution(r, r->t - t, record);
}

double CurveRelation::period() {
  const CurveDef *curve = record.point.adaptor->curve;
  return curve->is_periodic() != 0 ? curve->period() : g_unset_double;
}

int CurveRelation::is_coincident_interval(PointRecord *a, PointRecord *b) {
  if (!in_band(a) || !in_band(b)) return 0;
  const Interval &range = record.point.adaptor->range;
  // Unlike the base test, an end at the limit of the curve's range need not be tangential: on a
  // range 0 to 10, a at 0 and b at 10 pass with any slope.
  if (!tangential(a) && !(a->t < range.low + g_direction_tolerance)) return 0;
  if (!tangential(b) && !(b->t > range.high - g_direction_tolerance)) return 0;
  if (coincident_records(a, b) != 0) return 0;
  return walk_root(a, b) == nullptr && abort_code == RELATION_ABORT_NONE ? 1 : 0;
}

void CurveRelation::set_curve(CurveAdaptor *curve) {
  // The solutions hold parameters of the previous curve, so they go before the point is rebound.
  clear();
  record.point = CurvePoint(curve, g_unset_double);
}

PointRecord *CurvePlaneRelation::evaluate_at(CurvePoint *p) {
  // Position and two derivatives are needed for the value and both slopes; the evaluation also
  // fills the caller's point.
  p->evaluate(2);
  Vector3 offset;
  vec3_sub(offset, Vector3(p->position.x, p->position.y, p->position.z),
           Vector3(point->x, point->y, point->z));
  // evaluate passes the record's own point, which needs no copy; a foreign point is copied so that
  // the record carries the place it was sampled at.
  if (p != &record.point) record.point = *p;
  record.t = p->t;
  // The plane does not depend on t, so the slopes are just the curve's derivatives projected on
  // the normal. With the curve at (0, 0, 3), plane point (0, 0, 1) and normal (0, 0, 1) the value
  // is 2; it is a signed distance only for a unit normal.
  record.value = vec3_dot(offset, *normal);
  record.first = vec3_dot(p->first, *normal);
  record.second = vec3_dot(p->second, *normal);
  record.flag = RECORD_SAMPLE;
  return &record;
}
