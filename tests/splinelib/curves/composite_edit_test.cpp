#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

const double PI = 3.14159265358979323846;

// The segment from (px, py) to (qx, qy) over [t0, t1].
SplCurve *segment(double px, double py, double qx, double qy, double t0 = 0.0, double t1 = 1.0) {
  return make_curve(2, 1, {px, py, qx, qy}, {t0, t1});
}

SplComposite *chain_of(const std::vector<SplCurve *> &members, int state = 0) {
  SplComposite *x = spl_ccurve_create(2);
  x->state = state;
  for (SplCurve *m : members) spl_ccurve_append(x, m);
  return x;
}

std::vector<double> point_at(SplComposite *x, double t) {
  std::vector<double> p(2);
  spl_ccurve_point(t, x, p.data());
  return p;
}

std::vector<double> end_of(SplComposite *x, int at_end) {
  std::vector<double> p(2);
  spl_ccurve_end_point(x, at_end, p.data());
  return p;
}

using Interval = std::pair<double, double>;

std::vector<Interval> member_ranges(const SplComposite *x) {
  std::vector<Interval> out;
  const SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i, m = m->next)
    out.push_back({spltest::start_of(m), spltest::end_of(m)});
  return out;
}

// Each member starts where, and at the parameter where, the one before it ends.
void expect_chained(SplComposite *x) {
  SplCurve *m = x->first;
  for (int i = 0; i + 1 < x->count; ++i, m = m->next) {
    std::vector<double> e(2), s(2);
    spl_curve_end_point(m, 1, e.data());
    spl_curve_end_point(m->next, 0, s.data());
    EXPECT_EQ(e, s) << "member " << i;
    EXPECT_EQ(spltest::end_of(m), spltest::start_of(m->next)) << "member " << i;
  }
}

// Every sampled point of every member lies where the reference has it at the same parameter.
double deviation_from(SplComposite *x, SplComposite *reference) {
  double worst = 0.0;
  SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i, m = m->next) {
    for (int k = 0; k <= 8; ++k) {
      const double t = spltest::start_of(m) + (spltest::end_of(m) - spltest::start_of(m)) * k / 8;
      std::vector<double> p(2);
      spl_curve_point_checked(t, m, p.data());
      std::vector<double> q = point_at(reference, t);
      worst = std::fmax(worst, std::hypot(p[0] - q[0], p[1] - q[1]));
    }
  }
  return worst;
}

class CompositeEditing : public spltest::RecordingAllocator {};

}  // namespace

TEST_F(CompositeEditing, JoinAtWhicheverEndsMeet) {
  // a runs from (0, 0) to (1, 0); b meets it at one of four end pairs, tried in that order.
  struct Case {
    const char *name;
    std::vector<double> b;  // b's start and end
    std::vector<double> start, end;
  };
  const std::vector<Case> cases = {
      {"a's end, b's start", {1, 0, 2, 1}, {0, 0}, {2, 1}},
      {"a's end, b's end", {2, 1, 1, 0}, {0, 0}, {2, 1}},
      {"a's start, b's end", {-1, 1, 0, 0}, {-1, 1}, {1, 0}},
      {"a's start, b's start", {0, 0, -1, 1}, {-1, 1}, {1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplComposite *a = chain_of({segment(0, 0, 1, 0)});
    SplComposite *b = chain_of({segment(c.b[0], c.b[1], c.b[2], c.b[3])});
    SplComposite *joined = spl_ccurve_join(&a, &b);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(joined->count, 2);
    EXPECT_EQ(end_of(joined, 0), c.start);
    EXPECT_EQ(end_of(joined, 1), c.end);
    expect_chained(joined);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(joined->box->min[i], std::fmin(0.0, std::fmin(c.b[i], c.b[2 + i])));
      EXPECT_EQ(joined->box->max[i], std::fmax(1.0, std::fmax(c.b[i], c.b[2 + i])));
    }
    spl_ccurve_destroy(&joined);
  }
  // Apart: nothing changes.
  SplComposite *a = chain_of({segment(0, 0, 1, 0)});
  SplComposite *b = chain_of({segment(5, 5, 6, 6)});
  SplComposite *keep_a = a, *keep_b = b;
  EXPECT_EQ(spl_ccurve_join(&a, &b), nullptr);
  EXPECT_EQ(a, keep_a);
  EXPECT_EQ(b, keep_b);
  EXPECT_EQ(a->count, 1);
  EXPECT_EQ(b->count, 1);
  SplComposite *none = nullptr;
  EXPECT_EQ(spl_ccurve_join(&a, &none), nullptr);
  EXPECT_EQ(spl_ccurve_join(nullptr, &b), nullptr);
  EXPECT_EQ(spl_ccurve_join(&none, &b), nullptr);
  spl_ccurve_destroy(&a);
  spl_ccurve_destroy(&b);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, ConcatMovesEveryMemberBehind) {
  // Into an empty composite: it takes b's members and box.
  SplComposite *a = spl_ccurve_create(2);
  SplComposite *b = chain_of({segment(1, 0, 2, 0), segment(2, 0, 3, 1)});
  SplCurve *first = b->first;
  EXPECT_EQ(spl_ccurve_concat(a, b), a);
  EXPECT_EQ(a->first, first);
  EXPECT_EQ(a->cursor, first);
  EXPECT_EQ(a->count, 2);
  EXPECT_EQ(b->first, nullptr);
  EXPECT_EQ(b->cursor, nullptr);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(a->box->min[0], 1.0);
  EXPECT_EQ(a->box->max[1], 1.0);
  spl_ccurve_destroy(&a);

  // Behind members: a chain shifts b's parameters on from its end; a broken one leaves them.
  struct Case {
    int state;
    std::vector<Interval> ranges;
  };
  for (const Case &c : {Case{0, {{0, 1}, {1, 2}, {2, 3}}}, Case{-1, {{0, 1}, {5, 6}, {6, 7}}}}) {
    SCOPED_TRACE(c.state);
    SplComposite *head = chain_of({segment(0, 0, 1, 0)}, c.state);
    SplComposite *tail = chain_of({segment(1, 0, 2, 0, 5, 6), segment(2, 0, 3, 1, 6, 7)});
    EXPECT_EQ(spl_ccurve_concat(head, tail), head);
    EXPECT_EQ(head->count, 3);
    EXPECT_EQ(tail->count, 0);
    EXPECT_EQ(member_ranges(head), c.ranges);
    EXPECT_EQ(end_of(head, 1), (std::vector<double>{3, 1}));
    EXPECT_EQ(head->box->min[0], 0.0);
    EXPECT_EQ(head->box->max[0], 3.0);
    EXPECT_EQ(head->box->max[1], 1.0);
    // An empty or missing second composite changes nothing.
    EXPECT_EQ(spl_ccurve_concat(head, tail), head);
    EXPECT_EQ(spl_ccurve_concat(head, nullptr), head);
    EXPECT_EQ(head->count, 3);
    EXPECT_EQ(spl_ccurve_concat(nullptr, head), nullptr);
    spl_ccurve_destroy(&head);
    spl_ccurve_destroy(&tail);
  }
  spl_ccurve_destroy(&b);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, SplittingInEveryMember) {
  // (0, 0) - (1, 0) - (1, 1) - (2, 1) over [0, 1], [1, 2], [2, 3], split inside each member and
  // at a joint: two separate chains that together hold the whole.
  struct Case {
    double t;
    std::vector<Interval> front, back;
  };
  const std::vector<Case> cases = {
      {0.5, {{0, 0.5}}, {{0.5, 1}, {1, 2}, {2, 3}}},
      {1.5, {{0, 1}, {1, 1.5}}, {{1.5, 2}, {2, 3}}},
      {2.5, {{0, 1}, {1, 2}, {2, 2.5}}, {{2.5, 3}}},
      {2.0, {{0, 1}, {1, 2}}, {{2, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    SplComposite *x =
        chain_of({segment(0, 0, 1, 0), segment(1, 0, 1, 1), segment(1, 1, 2, 1)});
    SplComposite *whole = spl_ccurve_copy(x, nullptr);
    SplComposite *front = spl_ccurve_split(x, c.t);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, x);
    EXPECT_EQ(member_ranges(front), c.front);
    EXPECT_EQ(member_ranges(x), c.back);
    EXPECT_LT(deviation_from(front, whole), 1e-15);
    EXPECT_LT(deviation_from(x, whole), 1e-15);
    // Each ring closes on its own members and the two share none.
    SplCurve *m = front->first;
    for (int i = 0; i < front->count; ++i, m = m->next) {
      SplCurve *n = x->first;
      for (int j = 0; j < x->count; ++j, n = n->next) EXPECT_NE(m, n);
      EXPECT_EQ(n, x->first);
    }
    EXPECT_EQ(m, front->first);
    spl_ccurve_destroy(&front);
    spl_ccurve_destroy(&x);
    spl_ccurve_destroy(&whole);
  }
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, SubrangeAndCutOutKeepTheirPieces) {
  // (0, 0) - (1, 0) - (1, 1) - (2, 1) over [0, 1], [1, 2], [2, 3].
  SplComposite *x =
      chain_of({segment(0, 0, 1, 0), segment(1, 0, 1, 1), segment(1, 1, 2, 1)});
  spl_ccurve_update_closure(x);
  SplComposite *before = spl_ccurve_copy(x, nullptr);
  struct Case {
    bool cut;
    double a, b;
    std::vector<Interval> kept;  // empty: nothing is left
  };
  const std::vector<Case> cases = {
      {false, 0.5, 2.5, {{0.5, 2.5}}},  {false, 1, 2, {{1, 2}}},
      {false, 0.25, 0.75, {{0.25, 0.75}}}, {false, 0.5, 3, {{0.5, 3}}},
      {false, 0, 3, {{0, 3}}},          {false, 3, 3.5, {}},
      {false, 1.5, 1.5, {}},            {true, 0.5, 2.5, {{0, 0.5}, {2.5, 3}}},
      {true, 1, 2, {{0, 1}, {2, 3}}},   {true, 1.5, 3, {{0, 1.5}}},
      {true, 0, 1.5, {{1.5, 3}}},       {true, 0, 3, {}},
      {true, 0, 0, {{0, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.cut ? "cut out " : "subrange ") << c.a << " " << c.b);
    SplComposite *part = c.cut ? spl_ccurve_cut_out(x, c.a, c.b) : spl_ccurve_subrange(x, c.a, c.b);
    if (c.kept.empty()) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    // Members that follow on without a gap make one kept interval.
    std::vector<Interval> kept;
    for (const Interval &r : member_ranges(part)) {
      if (!kept.empty() && std::fabs(kept.back().second - r.first) < 1e-12) {
        kept.back().second = r.second;
      } else {
        kept.push_back(r);
      }
    }
    ASSERT_EQ(kept.size(), c.kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_NEAR(kept[i].first, c.kept[i].first, 1e-12);
      EXPECT_NEAR(kept[i].second, c.kept[i].second, 1e-12);
    }
    EXPECT_LT(deviation_from(part, x), 1e-14);
    if (c.cut && c.kept.size() > 1) {
      EXPECT_EQ(part->state, -1);
    }
    spl_ccurve_destroy(&part);
  }
  // The input is left as it was.
  EXPECT_EQ(spl_ccurve_compare(x, before, 0.0, 0), 0);
  EXPECT_EQ(spl_ccurve_subrange(nullptr, 0, 1), nullptr);
  EXPECT_EQ(spl_ccurve_cut_out(nullptr, 0, 1), nullptr);
  spl_ccurve_destroy(&x);
  spl_ccurve_destroy(&before);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, ReversingKeepsTheStart) {
  // A segment and a clamped cubic over [0, 1] and [1, 3]: reversed in place, the chain runs over
  // [0, 3] again and passes at t where it passed at 3 - t.
  SplComposite *x = chain_of({segment(0, 0, 1, 0),
                              make_curve(2, 3, {1, 0, 2, 0, 2, 1, 3, 2, 4, 2}, {1.0, 2.0, 3.0})});
  SplComposite *before = spl_ccurve_copy(x, nullptr);
  SplCurve *old_last = x->first->prev;
  EXPECT_EQ(spl_ccurve_reverse_keep_start(x), 0);
  EXPECT_EQ(x->first, old_last);
  EXPECT_EQ(x->count, 2);
  EXPECT_EQ(member_ranges(x), (std::vector<Interval>{{0, 2}, {2, 3}}));
  for (int k = 0; k <= 30; ++k) {
    const double t = 3.0 * k / 30;
    std::vector<double> p = point_at(x, t), q = point_at(before, 3.0 - t);
    EXPECT_NEAR(p[0], q[0], 1e-14);
    EXPECT_NEAR(p[1], q[1], 1e-14);
  }
  EXPECT_EQ(spl_ccurve_reverse_keep_start(nullptr), 0);
  spl_ccurve_destroy(&x);
  spl_ccurve_destroy(&before);

  // One unclamped cubic over [2, 5] (its outer knots lie beyond the range): C'(t) = C(7 - t).
  SplCurve *c = make_curve(2, 3, {0, 0, 1, 2, 3, 1, 4, 3, 6, 0}, {-1, 0, 2, 3, 5, 6, 8}, 0,
                           false);
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  EXPECT_EQ(spl_curve_reverse_keep_start(c), c->first_node);
  EXPECT_EQ(spltest::start_of(c), 2.0);
  EXPECT_EQ(spltest::end_of(c), 5.0);
  EXPECT_EQ(*spl_curve_first_node(c)->knot, -1.0);
  for (int k = 0; k <= 30; ++k) {
    const double t = 2.0 + 3.0 * k / 30;
    std::vector<double> p = spltest::eval(c, t, 1), q = spltest::eval(ref, 7.0 - t, 1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(p[i], q[i], 1e-13);
      EXPECT_NEAR(p[2 + i], -q[2 + i], 1e-12);
    }
  }
  EXPECT_EQ(spl_curve_reverse_keep_start(nullptr), nullptr);
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, ReflectedParametersMoveEachKnotOnce) {
  // Start 0 and end 3: every knot from the first control node to the end node drops by 3; the
  // clamped cubic's shared end knots move once.
  SplComposite *x = chain_of({segment(0, 0, 1, 0),
                              make_curve(2, 3, {1, 0, 2, 0, 2, 1, 3, 2, 4, 2}, {1.0, 2.0, 3.0})});
  SplComposite *before = spl_ccurve_copy(x, nullptr);
  EXPECT_EQ(spl_ccurve_reflect_params(x), 0);
  EXPECT_EQ(spltest::stored_knots(x->first), (std::vector<double>{-3, -2}));
  EXPECT_EQ(spltest::stored_knots(x->first->next),
            (std::vector<double>{-2, -2, -2, -1, 0, 0, 0}));
  SplCurve *m = x->first;
  SplCurve *r = before->first;
  for (int i = 0; i < 2; ++i, m = m->next, r = r->next) {
    for (int k = 0; k <= 10; ++k) {
      const double t = spltest::start_of(r) + (spltest::end_of(r) - spltest::start_of(r)) * k / 10;
      std::vector<double> p = spltest::eval(m, t - 3.0), q = spltest::eval(r, t);
      EXPECT_NEAR(p[0], q[0], 1e-14);
      EXPECT_NEAR(p[1], q[1], 1e-14);
    }
  }
  SplComposite *empty = spl_ccurve_create(2);
  EXPECT_EQ(spl_ccurve_reflect_params(empty), 0);
  EXPECT_EQ(spl_ccurve_reflect_params(nullptr), 0);
  spl_ccurve_destroy(&empty);
  spl_ccurve_destroy(&x);
  spl_ccurve_destroy(&before);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, MergeAllJoinsNeighboursThatMeetSmoothly) {
  const double centre[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  int status = 0;
  struct Case {
    const char *name;
    std::vector<SplCurve *> members;
    int state;
    int count;  // members afterwards
    std::vector<double> start, end;
  };
  std::vector<Case> cases;
  // A segment running into a cubic along its first leg: one cubic.
  cases.push_back({"segment and cubic",
                   {segment(0, 0, 1, 0), make_curve(2, 3, {1, 0, 1.5, 0, 2, 1, 3, 1}, {1.0, 2.0})},
                   0, 1, {0, 0}, {3, 1}});
  // A cubic whose last leg runs on into a segment: the segment is raised.
  cases.push_back({"cubic and segment",
                   {make_curve(2, 3, {-3, 1, -2, 1, -1, 0, 0, 0}, {0.0, 1.0}), segment(0, 0, 1, 0)},
                   0, 1, {-3, 1}, {1, 0}});
  // A segment tangent to a quarter circle: one rational quadratic.
  cases.push_back({"segment and arc",
                   {segment(-1, 1, 0, 1), spl_ellipse_arc(centre, u, v, PI / 2, 0, 2, &status)},
                   0, 1, {-1, 1}, {1, 0}});
  // A corner is not smooth: both members stay.
  cases.push_back(
      {"corner", {segment(0, 0, 1, 0), segment(1, 0, 1, 1, 1, 2)}, 0, 2, {0, 0}, {1, 1}});
  // The first member meets only the last one: after the run of joins the pass closes with the
  // pair of the last member and the first.
  cases.push_back({"joins then the closing pair",
                   {segment(0, 0, 1, 0), segment(-4, 0, -3, 0), segment(-3, 0, -2, 0),
                    segment(-2, 0, -1, 0), segment(-1, 0, 0, 0)},
                   -1, 1, {-4, 0}, {1, 0}});
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplComposite *x = chain_of(c.members, c.state);
    SplComposite *before = spl_ccurve_copy(x, nullptr);
    // The cursor on a member that is absorbed ends on one that remains.
    x->cursor = x->first->next;
    EXPECT_EQ(spl_ccurve_merge_all(x), 0);
    EXPECT_EQ(x->count, c.count);
    EXPECT_EQ(x->state, c.state);
    bool cursor_found = false;
    SplCurve *m = x->first;
    for (int i = 0; i < x->count; ++i, m = m->next) cursor_found |= m == x->cursor;
    EXPECT_TRUE(cursor_found);
    EXPECT_EQ(m, x->first);
    std::vector<double> s(2), e(2);
    spl_curve_end_point(x->first, 0, s.data());
    spl_curve_end_point(x->first->prev, 1, e.data());
    EXPECT_LT(std::hypot(s[0] - c.start[0], s[1] - c.start[1]), 1e-15);
    EXPECT_LT(std::hypot(e[0] - c.end[0], e[1] - c.end[1]), 1e-15);
    if (c.state == 0) {
      EXPECT_LT(deviation_from(x, before), 1e-13);
    }
    spl_ccurve_destroy(&x);
    spl_ccurve_destroy(&before);
  }
  EXPECT_EQ(status, 0);
  SplComposite *one = chain_of({segment(0, 0, 1, 0)});
  EXPECT_EQ(spl_ccurve_merge_all(one), 0);
  EXPECT_EQ(one->count, 1);
  EXPECT_EQ(spl_ccurve_merge_all(nullptr), 0);
  spl_ccurve_destroy(&one);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CompositeEditing, SplicingARingInBeforeACurve) {
  SplCurve *a = segment(0, 0, 1, 0);
  SplCurve *b1 = segment(1, 0, 2, 0);
  SplCurve *b2 = spl_curve_copy(b1, b1, nullptr);
  ASSERT_EQ(b1->next, b2);
  EXPECT_EQ(spl_curve_ring_splice(a, b1), 0);
  // a, b1, b2 and back, both ways.
  const std::vector<SplCurve *> order = {a, b1, b2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(order[i]->next, order[(i + 1) % 3]);
    EXPECT_EQ(order[i]->prev, order[(i + 2) % 3]);
  }
  EXPECT_EQ(spl_curve_ring_splice(a, nullptr), 0);
  EXPECT_EQ(spl_curve_ring_splice(nullptr, a), 0);
  EXPECT_EQ(a->next, b1);
  spl_curve_ring_destroy(&a);
  EXPECT_EQ(blocks_left(), 0u);
}
