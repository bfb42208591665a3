// The root search of a point relation between two samples: crossings, touching roots, hidden
// pairs of roots and coincident pieces, the walks along a root, and the reconciliation of the
// solution list.

#include <cmath>

#include "pointeval/evaluation/point_relation.h"
#include "pointeval/relations/relation_constants.h"

// Caps the step that relation_band_step returns. walk_root and walk_root_to set it from the length
// of their walk, walk halves it after an overshoot, and nothing restores it, so a new caller of
// walk must set it first.
double g_relation_max_step = 1.0;

namespace {

constexpr double C = RELATION_SIGN_THRESHOLD;

bool unset(double x) { return x == g_unset_double; }

// Leaves one level of the interval searches on every way out.
struct DepthScope {
  explicit DepthScope(int &depth_) : depth(depth_) { ++depth; }
  DepthScope(const DepthScope &) = delete;
  DepthScope &operator=(const DepthScope &) = delete;
  ~DepthScope() { --depth; }
  int &depth;
};

}  // namespace

// Closes the gap after the latest solution of the run and keeps the side for the next
// add_solution, which uses it as kind_before.
void PointRelation::note_side(const PointRecord *r) {
  side = r->value <= 0.0 ? SIDE_NOT_POSITIVE : SIDE_POSITIVE;
  if (run_start != nullptr) last_solution(nullptr)->kind_after = side;
}

// Appends to the run, so callers must add in increasing t, and they do not delete the records
// afterwards. Resetting side leaves the gap to the next solution undetermined unless note_side is
// called in between; search_interval merges across such a gap.
void PointRelation::add_solution(PointRecord *start, PointRecord *end) {
  RelationSolution *node = new_solution(start);
  set_solution(node, side, SIDE_UNDETERMINED, end);
  RelationSolution *last = last_solution(run_start);
  if (last == nullptr) {
    insert_solution_after(nullptr, node);
  } else {
    insert_solution_after(last, node);
  }
  if (run_start == nullptr) run_start = node;
  side = SIDE_UNDETERMINED;
}

bool PointRelation::enter_search() {
  if (search_depth < RELATION_SEARCH_DEPTH) return true;
  abort_code = RELATION_ABORT_STOP;
  return false;
}

// A coincident interval becomes a single piece. Otherwise a, the inside and b are taken in that
// order, so the run comes out in increasing t.
void PointRelation::search_interval(PointRecord *a, PointRecord *b) {
  prepare_interval(a, b, 0);
  ++run_count;
  run_start = nullptr;
  side = SIDE_UNDETERMINED;
  if (is_coincident_interval(a, b) != 0) {
    add_solution(keep_record(a), keep_record(b));
    return;
  }
  abort_code = RELATION_ABORT_NONE;
  if (in_band(a)) {
    add_solution(keep_record(a), nullptr);
  } else {
    note_side(a);
  }
  search_between(a, b);
  if (in_band(b)) {
    add_solution(keep_record(b), nullptr);
  } else if (run_start != nullptr) {
    last_solution(run_start)->kind_after = b->value <= 0.0 ? SIDE_NOT_POSITIVE : SIDE_POSITIVE;
  }
  // Neighbours of the run with nothing known between them are one solution.
  RelationSolution *node = run_start;
  while (node != nullptr && node->next != nullptr) {
    if (node->kind_after == SIDE_UNDETERMINED) {
      const bool was_start = node == run_start;
      node = merge_adjacent(node, node->next);
      if (was_start) run_start = node;
    } else {
      node = node->next;
    }
  }
}

void PointRelation::search_between(PointRecord *a, PointRecord *b) {
  if (!enter_search()) return;
  DepthScope scope(search_depth);
  if (a->value * b->value < C) {
    search_bracket(a, b);
    return;
  }
  if (unset(a->first) || unset(b->first)) return;
  if (in_band(a) || in_band(b)) {
    if (a->first * b->first < C) {
      search_extremum(a, b);
    } else {
      search_one_sided(a, b);
    }
    return;
  }
  // A negative value * first means |f| shrinks to the right. With f = 2, f' = -1 at a and f = 3,
  // f' = 1 at b both flags hold, so f' has a zero in between; with one flag the end slopes do not
  // oppose each other.
  const bool falling_from_a = a->value * a->first < C;
  const bool rising_into_b = b->value * b->first > C;
  if (falling_from_a && rising_into_b) {
    search_extremum(a, b);
  } else if (falling_from_a || rising_into_b) {
    search_one_sided(a, b);
  }
}

// Takes one root k out of the bracket and looks for more beside it. rise has the sign a lone
// crossing's slope would have; a slope of -3 at k with values -1 at a and 1 at b means at least
// three crossings.
void PointRelation::search_bracket(PointRecord *a, PointRecord *b) {
  if (!enter_search()) return;
  DepthScope scope(search_depth);
  PointRecord *r = find_bracketed_root(a, b);
  if (r == nullptr || abort_code != RELATION_ABORT_NONE) return;
  const double rise = b->value - a->value;
  if (r->t <= a->t) {
    if (coincident_records(a, b) != 0) return;
    // A copy, because the searches below evaluate again and overwrite the working record. A root
    // on an end is not added here.
    PointRecord *k = keep_record(r);
    if (k->first * rise < C) {
      search_extremum(k, b);
    } else if (b->value * b->first > C || b->flag == RECORD_TANGENTIAL) {
      search_one_sided(k, b);
    } else if (in_band(b)) {
      search_extremum(k, b);
    }
    delete k;
    return;
  }
  if (r->t >= b->t) {
    if (coincident_records(a, b) != 0) return;
    PointRecord *k = keep_record(r);
    if (k->first * rise < C) {
      search_extremum(a, k);
    } else if (a->value * a->first < C || a->flag == RECORD_TANGENTIAL) {
      search_one_sided(a, k);
    } else if (in_band(a)) {
      search_extremum(a, k);
    }
    delete k;
    return;
  }
  PointRecord *k = keep_record(r);
  if (coincident_records(a, b) != 0 || unset(a->first) || unset(b->first)) {
    add_solution(k, nullptr);
    return;
  }
  if (k->first * rise < C) {
    // The root's slope opposes the bracket: an extremum lies on each side of it.
    search_extremum(a, k);
    add_solution(k, nullptr);
    search_extremum(k, b);
    return;
  }
  // Left side, k, right side: this order keeps the run in increasing t.
  if (a->value * a->first < C || a->flag == RECORD_TANGENTIAL) {
    search_one_sided(a, k);
  } else if (in_band(a)) {
    search_extremum(a, k);
  }
  add_solution(k, nullptr);
  if (b->value * b->first > C || b->flag == RECORD_TANGENTIAL) {
    search_one_sided(k, b);
  } else if (in_band(b)) {
    search_extremum(k, b);
  }
}

// Splits the interval at a zero of f'. With f = 1 at both ends and -0.5 at m, each half is a
// bracket with its own crossing.
void PointRelation::search_extremum(PointRecord *a, PointRecord *b) {
  if (!enter_search()) return;
  DepthScope scope(search_depth);
  PointRecord *x = find_extremum(a, b);
  if (x == nullptr || abort_code != RELATION_ABORT_NONE) return;
  PointRecord *m = keep_record(x);
  if (coincident_records(a, b) != 0) {
    if (in_band(m)) {
      add_solution(m, nullptr);
    } else {
      delete m;
    }
    return;
  }
  if (in_band(m)) {
    // A touching root.
    search_one_sided(a, m);
    add_solution(m, nullptr);
    search_one_sided(m, b);
    return;
  }
  if (a->value * m->value < C) {
    search_bracket(a, m);
  } else {
    search_one_sided(a, m);
  }
  // Must stand between the two halves: it settles the side between a crossing left of m and one
  // right of m. Without it search_interval would merge the two.
  note_side(m);
  if (m->value * b->value < C) {
    search_bracket(m, b);
  } else {
    search_one_sided(m, b);
  }
  delete m;
}

// Looks for a turn of f that the end slopes do not reveal. If one is found, both halves go back to
// search_between, which can now use the slope at m.
void PointRelation::search_one_sided(PointRecord *a, PointRecord *b) {
  if (!enter_search()) return;
  DepthScope scope(search_depth);
  if (coincident_records(a, b) != 0) return;
  PointRecord *x = find_one_sided(a, b);
  if (x == nullptr || abort_code != RELATION_ABORT_NONE) return;
  PointRecord *m = keep_record(x);
  search_between(a, m);
  bool added = false;
  if (in_band(m) && !in_band(a) && !in_band(b)) {
    add_solution(m, nullptr);
    added = true;
  } else if (!in_band(m)) {
    note_side(m);
  }
  search_between(m, b);
  if (!added) delete m;
}

// Models f as v + d1 h + d2 h^2 / 2 and finds where it leaves the band. d_low and d_high are the
// discriminants for reaching -tol and +tol; a negative one means the parabola misses that edge.
// With v = 0, d1 = 0, d2 = 2, tol = 0.01 they are -0.04 and 0.04, so h = 0.2 / 2 = 0.1, later
// halved to 0.05.
double relation_band_step(double v, double d1, double d2, double tol, double default_step) {
  double h;
  if (!unset(d2) && std::fabs(d2) > g_direction_tolerance) {
    const double d_low = d1 * d1 - 2.0 * d2 * (v + tol);
    const double d_high = d1 * d1 - 2.0 * d2 * (v - tol);
    if (d_low < 0.0 && d_high < 0.0) {
      h = g_relation_max_step;
    } else if (d_low < 0.0) {
      const double r = std::sqrt(d_high);
      if (d1 > 0.0) {
        // This form of the root adds two numbers of the same sign, so no digits cancel when d2 is
        // small.
        h = -2.0 * (v - tol) / (d1 + r);
      } else {
        // The parabola dips towards -tol before it climbs to +tol; the straight line to -tol
        // replaces this step where it is shorter.
        h = (r - d1) / d2;
        if (std::fabs(d1) > std::fabs(d2) * g_direction_tolerance) {
          const double linear = -(v + tol) / d1;
          if (std::fabs(linear) < std::fabs(h)) h = linear;
        }
      }
    } else if (d_high < 0.0) {
      const double r = std::sqrt(d_low);
      if (d1 < 0.0) {
        h = 2.0 * (v + tol) / (r - d1);
      } else {
        h = -(d1 + r) / d2;
        if (std::fabs(d1) > std::fabs(d2) * g_direction_tolerance) {
          const double linear = (tol - v) / d1;
          if (std::fabs(linear) < std::fabs(h)) h = linear;
        }
      }
    } else if (d1 > 0.0) {
      h = -2.0 * (v - tol) / (std::sqrt(d_high) + d1);
    } else {
      h = -2.0 * (v + tol) / (d1 - std::sqrt(d_low));
    }
  } else if (!unset(d1) && std::fabs(d1) > g_direction_tolerance) {
    h = d1 > 0.0 ? (tol - v) / d1 : -(tol + v) / d1;
  } else if (unset(d2) && !unset(default_step)) {
    h = default_step;
  } else {
    h = g_relation_max_step;
  }
  // The floor is applied last, so it wins over the cap and also turns a negative h into a forward
  // step of g_resolution.
  h = std::fmin(RELATION_BAND_STEP_SCALE * h, g_relation_max_step);
  return std::fmax(h, g_resolution);
}

// Halves the way back to the start of the failed step: a step of 0.8 from t = 1 is retried at 1.4,
// 1.2, 1.1 and 1.05. When it returns 0, abort_code still holds the last failure.
int PointRelation::retry_smaller_step(PointRecord **out, double *t, double *step) {
  for (int i = 0; i < RELATION_RETRIES; ++i) {
    abort_code = RELATION_ABORT_NONE;
    *step *= RELATION_SHRINK_FACTOR;
    *t -= *step;
    *out = evaluate(*t);
    if (abort_code == RELATION_ABORT_NONE) return 1;
    if (abort_code == RELATION_ABORT_STOP) return 0;
  }
  return 0;
}

// The walk from `from` towards target in the band. end_record, when given, is the sample at
// target, taken without evaluating again, and reaching it in the band gives null; without it
// the sample at target is evaluated and returned when the walk stays in the band.
PointRecord *PointRelation::walk(PointRecord *from, double target, PointRecord *end_record) {
  const double direction = target >= from->t ? 1.0 : -1.0;
  PointRecord *cur = from;
  double t_in = from->t;
  double t = from->t;
  // Steps are measured along the walk: a backward walk sees f with its slope negated.
  double h = direction * relation_band_step(from->value, direction * from->first, from->second,
                                            tolerance, default_step);
  // Each trial either moves on by at least g_resolution or halves the step limit, which then
  // bottoms out at g_resolution as well; the bound only guards against a relation that lies.
  const double length = std::fabs(target - from->t);
  const int bound = static_cast<int>(std::fmin(1e7, 64.0 + 4.0 * length / g_resolution));
  for (int trial = 0; trial < bound; ++trial) {
    t += h;
    bool at_target = false;
    // Also catches a step past the target. From 0.8 with h = 0.15 and target 1, only 0.05 would
    // remain, less than 0.075, so the step is stretched to 1.
    if (direction * h > 0.0 && direction * (target - t) < RELATION_SNAP_FRACTION * direction * h) {
      h += target - t;
      t = target;
      at_target = true;
    }
    if (at_target && end_record != nullptr) {
      cur = end_record;  // the caller's sample at the end, not evaluated again
    } else {
      cur = evaluate(t);
      if (abort_code == RELATION_ABORT_RETRY) {
        double step = h;
        if (retry_smaller_step(&cur, &t, &step) == 0) return nullptr;
        h = step;
        at_target = false;
      } else if (abort_code == RELATION_ABORT_STOP || cur == nullptr) {
        return nullptr;
      }
    }
    if (in_band(cur)) {
      if (at_target) return end_record != nullptr ? nullptr : cur;
      t_in = t;
      h = direction * relation_band_step(cur->value, direction * cur->first, cur->second,
                                         tolerance, default_step);
      continue;
    }
    if (std::fabs(cur->value) <= RELATION_EXIT_BAND_FACTOR * tolerance) return cur;
    // At |f| = 4 * tolerance the factor is sqrt(1/4) - 1 = -0.5, so the next trial lies halfway
    // back to t_in, the last position in the band.
    h = (std::pow(tolerance / std::fabs(cur->value), RELATION_OVERSHOOT_EXPONENT) -
         RELATION_OVERSHOOT_OFFSET) *
        (t - t_in);
    if (std::fabs(h) <= g_direction_tolerance) return cur;
    g_relation_max_step *= RELATION_SHRINK_FACTOR;
  }
  return nullptr;
}

// Returns the sample where f leaves the band, or null when b is reached or an evaluation fails,
// which abort_code tells apart. b must lie after a, since the step cap takes the sign of b->t -
// a->t.
PointRecord *PointRelation::walk_root(PointRecord *a, PointRecord *b) {
  if (coincident_records(a, b) != 0) return nullptr;
  g_relation_max_step = (b->t - a->t) * RELATION_WALK_FRACTION;
  prepare_interval(a, b, 0);
  return walk(a, b->t, b);
}

PointRecord *PointRelation::walk_root_to(PointRecord *r, double target) {
  const bool forward = r->t < target;
  if (forward ? coincident_record_param(r, target) != 0
              : coincident_param_record(target, r) != 0)
    return r;
  g_relation_max_step = std::fabs(target - r->t) * RELATION_WALK_TO_FRACTION;
  return walk(r, target, nullptr);
}

// Samples onward from b, away from a, doubling the step while |f| grows with the same sign: a at 0
// and b at 1 give 2, 4, 8. Returns null if b already reaches level.
PointRecord *PointRelation::march_while_growing(PointRecord *a, PointRecord *b, double level,
                                                double give_up_level) {
  if (unset(give_up_level)) give_up_level = level;
  double t = b->t;
  double g = b->value;
  double base = b->t - a->t;
  double h = base;
  int failures = 0;
  bool failed = false;
  PointRecord *x = nullptr;
  for (int step = 0; step < RELATION_MARCH_STEPS && std::fabs(g) < level; ++step) {
    x = evaluate(t + h);
    if (abort_code != RELATION_ABORT_NONE || x == nullptr) {
      abort_code = RELATION_ABORT_NONE;
      ++failures;
      if (std::fabs(g) > give_up_level || failures > RELATION_MARCH_FAILURES) {
        failed = true;
        break;
      }
      // The first failure only drops the doubled step back to base; a second in a row also halves
      // base.
      if (failed) base *= RELATION_SHRINK_FACTOR;
      failed = true;
      h = base;
      x = nullptr;
      continue;
    }
    failed = false;
    if (x->value * g <= RELATION_MARCH_THRESHOLD || std::fabs(x->value) <= std::fabs(g)) break;
    h *= 2.0;
    g = x->value;
    t = x->t;
  }
  // The failed evaluation overwrote the last good sample, so that one is taken again.
  if (failed && g != b->value) {
    x = evaluate(t);
    if (abort_code != RELATION_ABORT_NONE) {
      abort_code = RELATION_ABORT_NONE;
      return nullptr;
    }
  }
  return x;
}

namespace {

PointRecord *last_of(const RelationSolution *n) { return n->end != nullptr ? n->end : n->record; }

}  // namespace

// A piece wins over a touching root, and a touching root over a plain crossing; between two
// crossings the smaller |f| decides. Either node may go, so callers must continue with the
// returned one.
RelationSolution *PointRelation::merge_adjacent(RelationSolution *x, RelationSolution *y) {
  const bool x_piece = x->is_piece();
  const bool y_piece = y->is_piece();
  const bool x_touch = !x_piece && tangential(x->record);
  const bool y_touch = !y_piece && tangential(y->record);
  bool keep_x;
  if (x_piece) {
    keep_x = true;
    if (y_piece) {
      if (y->end->t > x->end->t) {
        // Pieces from 1 to 2 and from 1.9 to 3 become one from 1 to 3; the end record moves to x.
        delete x->end;
        x->end = y->end;
        y->end = nullptr;
      }
    } else if (y_touch && y->record->t > x->end->t) {
      delete x->end;
      x->end = keep_record(y->record);
    }
  } else if (x_touch) {
    if (y_piece) {
      // A touching root clearly before the piece becomes its new start; otherwise the piece stays
      // as it is.
      keep_x = y->record->t - g_direction_tolerance >= x->record->t;
      if (keep_x) {
        set_solution(x, x->kind_before, x->kind_after, y->end);
        y->end = nullptr;
      }
    } else if (y_touch) {
      const bool x_flagged = x->record->flag == RECORD_TANGENTIAL;
      const bool y_flagged = y->record->flag == RECORD_TANGENTIAL;
      if (x_flagged != y_flagged) {
        keep_x = x_flagged;
      } else if (x_flagged && coincident_records(x->record, y->record) == 0) {
        keep_x = true;
        set_solution(x, x->kind_before, x->kind_after, keep_record(y->record));
      } else {
        keep_x = std::fabs(x->record->first) <= std::fabs(y->record->first);
      }
    } else {
      keep_x = true;
    }
  } else if (y_piece || y_touch) {
    keep_x = false;
  } else {
    keep_x = std::fabs(x->record->value) <= std::fabs(y->record->value);
  }
  if (keep_x) {
    RelationSolution::absorb(x, y);
    return x;
  }
  drop_first(x, y);
  return y;
}

// Joins neighbours between which the walk stays in the band, then repeats the test across the seam
// of a periodic relation, between the last solution and the first.
void PointRelation::finish_solutions() {
  if (solutions == nullptr) return;
  sort_solutions();
  // 1: the walk left the band between them; 0: the root joins them; -1: leave both.
  auto joined = [&](RelationSolution *n, RelationSolution *m) {
    if (n->index >= 0 && m->index == n->index) return -1;
    PointRecord *last = last_of(n);
    if (!(last->t < m->record->t)) return 0;
    PointRecord *p = walk_root(last, m->record);
    if (p != nullptr) {
      n->set_kind_after(p);
      return 1;
    }
    // Null proves a join only if no evaluation failed; after a failure the pair stays apart.
    return abort_code == RELATION_ABORT_NONE ? 0 : -1;
  };
  RelationSolution *n = solutions;
  while (n != nullptr && n->next != nullptr) {
    if (joined(n, n->next) == 0) {
      n = merge_adjacent(n, n->next);
      continue;
    }
    abort_code = RELATION_ABORT_NONE;
    n = n->next;
  }
  abort_code = RELATION_ABORT_NONE;
  if (period() == g_unset_double || solutions->next == nullptr) return;
  RelationSolution *first = solutions;
  // The copy stays out of the list during the walk, so it can simply be deleted if the roots do
  // not join.
  PointRecord *shifted = first->record->shifted_clone(this);
  if (shifted == nullptr) return;
  RelationSolution *s = new_solution(shifted);
  set_solution(s, first->kind_before, first->kind_after,
               first->end != nullptr ? first->end->shifted_clone(this) : nullptr);
  RelationSolution *last = last_solution(nullptr);
  if (joined(last, s) != 0) {
    delete s;
    abort_code = RELATION_ABORT_NONE;
    return;
  }
  // The shifted copy stands in the list after the last node while the pair is merged.
  last->next = s;
  RelationSolution *survivor = merge_adjacent(last, s);
  if (survivor == last) {
    // The last node holds the root now: the first one goes.
    solutions = first->next;
    delete first;
  } else {
    // The copy of the first node survived: it and the last node both go, the first stays.
    remove_solution(survivor);
  }
  abort_code = RELATION_ABORT_NONE;
}
