// The marching of a SurfaceMarcher: walking lines, classifying and resolving boxes, cutting them
// and joining the chains of the halves.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/operation_frame.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_constants.h"
#include "surfint/marching/march_problem.h"
#include "surfint/marching/surface_marcher.h"

namespace {

bool march_tangential(const MarchPoint *b) { return b->line_state == MARCH_LINE_TOUCHING; }

bool march_is_start_kind(int kind) {
  return kind >= MARCH_POINT_CUT_ONCE_0 && kind <= MARCH_POINT_START_1;
}

// A marching error: raised, or in quiet mode traced and answered true so that the caller
// abandons its box.
bool march_quiet_error(const MarchProblem *problem, int code) {
  if (problem->quiet == 0) raise_error(code);
  if (FILE *out = march_trace_stream(30)) std::fprintf(out, "box abandoned: error %d\n", code);
  return true;
}

// The parameter of a curve point on side s in direction u (true) or v.
double &march_param(MarchCurvePoint *point, int side, bool u) {
  return u ? point->params[side].u : point->params[side].v;
}

const Interval &march_range(const MarchBoxSide &side, bool u) { return u ? side.box.u : side.box.v; }

// The parameter length of one model unit's move along u (or v) of the surface at uv, measured
// across the other parameter line: the scale of the margins that keep cuts off a box's edges.
// Zero when the surface gives no such length.
double march_metric(const SurfaceDef *surface, const Param2 &uv, bool u) {
  Point3 point;
  Vector3 d1[2];
  surface->evaluate(&uv, &point, d1, nullptr);
  const Vector3 &along = u ? d1[0] : d1[1];
  const Vector3 &other = u ? d1[1] : d1[0];
  UnitVector3 other_dir;
  vec3_normalise(other_dir, other);
  Vector3 across;
  double metric = vec3_length(vec3_cross_unit(across, along, other_dir));
  if (metric < g_direction_tolerance) metric = vec3_length(along);
  return metric < g_direction_tolerance ? 0.0 : metric;
}

// Moves a branch to another curve point (the far side of a seam), keeping its old point even
// when it is left without branches.
void march_move_branch(MarchPoint *branch, MarchCurvePoint *to) {
  branch->owner->detach_branch(branch);
  to->add_branch(branch, nullptr);
}

// The branches of point that belong to marcher, collected before a distribution changes the ring.
std::vector<MarchPoint *> march_branches_in(MarchCurvePoint *point, const SurfaceMarcher *marcher) {
  std::vector<MarchPoint *> found;
  MarchPoint *b = point->branches;
  if (b == nullptr) return found;
  do {
    if (b->marcher == marcher) found.push_back(b);
    b = b->next_branch;
  } while (b != point->branches);
  return found;
}

bool march_list_has_owner(const MarchPoint *list, const MarchCurvePoint *point) {
  for (; list != nullptr; list = list->next)
    if (list->owner == point) return true;
  return false;
}

void march_free_crossings(IntersectionPoint *list) {
  while (list != nullptr) {
    IntersectionPoint *c = list;
    list = c->next;
    delete c;
  }
}

// True when position lies within resolution of an end of the line at which the box's edge
// collapses to one point of the surface: every line across that edge passes through the point,
// so lying on the line there says nothing of the side a point belongs to.
bool march_at_collapsed_end(const SurfaceDef *surface, const MarchBoxSide &block, const MarchLine &line,
                            bool u_line, const Point3 &position) {
  const int ends[2] = {u_line ? MARCH_EDGE_V_LOW : MARCH_EDGE_U_LOW,
                       u_line ? MARCH_EDGE_V_HIGH : MARCH_EDGE_U_HIGH};
  for (int k = 0; k < 2; ++k) {
    if (block.edge_states[ends[k]] != MARCH_EDGE_DEGENERATE) continue;
    const double x = k == 0 ? line.range.low : line.range.high;
    const Param2 uv = u_line ? Param2(line.value, x) : Param2(x, line.value);
    Point3 end;
    surface->evaluate(&uv, &end, nullptr, nullptr);
    Vector3 d;
    if (vec3_length(point3_diff(d, position, end)) <= g_resolution) return true;
  }
  return false;
}

// Whether a branch handed over by a walk belongs to the half of lower u (of higher v on a v
// line), given low_side for its point. A point where the edge collapses that lies on the cut
// itself may have branches leaving it to both sides, tangent to one another in space but not in
// the parameters: a branch whose parameter direction runs mostly along the collapsed edge goes to
// the half that direction leads into (behind it for a branch that arrives).
bool march_collapsed_branch_side(const MarchPoint *branch, int s, bool u_line, bool collapsed, double value,
                                 bool low_side) {
  const MarchCurvePoint *point = branch->owner;
  if (!collapsed || std::fabs((u_line ? point->params[s].u : point->params[s].v) - value) > g_direction_tolerance)
    return low_side;
  double across = u_line ? branch->directions[s].du : branch->directions[s].dv;
  if (branch->direction_code == MARCH_BRANCH_LEAVING) across = -across;
  if (std::fabs(across) < MARCH_ALONG_COLLAPSED_EDGE) return low_side;
  return u_line ? across < 0.0 : across > 0.0;
}

// The cut through the middle of the points' spread, unless a point lies almost on it: where the
// surfaces meet at a small angle a point found on a line is known only to within a band across the
// curve, so a cut that close leaves the half its curve runs into undecided. Then the cut goes
// through the middle of the widest gap between the points.
double march_clear_cut(std::vector<double> &at, const Interval &spread) {
  const double middle = 0.5 * (spread.low + spread.high);
  const double clearance = MARCH_CUT_CLEARANCE * (spread.high - spread.low);
  bool clear = true;
  for (const double p : at) clear = clear && std::fabs(p - middle) >= clearance;
  if (clear) return middle;
  std::sort(at.begin(), at.end());
  double value = middle, widest = 0.0;
  for (std::size_t i = 1; i < at.size(); ++i)
    if (at[i] - at[i - 1] > widest) widest = at[i] - at[i - 1], value = 0.5 * (at[i] + at[i - 1]);
  return value;
}

void march_trace_box(const SurfaceMarcher *m, const char *what, FILE *out) {
  std::fprintf(out, "%s depth %d split %d\n", what, g_march_depth, m->split_code);
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s)
    if (m->problem->sides[s].present()) {
      std::fprintf(out, "  side %d ", s);
      m->sides[s].box.debug_print("x", out);
      std::fputc('\n', out);
    }
}

}  // namespace

// What one walk shares between its steps.
struct SurfaceMarcher::Walk {
  MarchLine *line;
  int side;
  bool u_line;
  double value;       // after the seam test
  double other_end;   // the box's end the far side of a seam stands at
  bool seam;
  bool periodic_seam;
  SurfaceMarcher *half0;
  SurfaceMarcher *half1;
  IntersectionPoint *crossings;
};

// --- distribution of branches on a cut line ------------------------------------------------------

namespace {

void march_give(MarchPoint *branch, SurfaceMarcher *half) {
  if (half == nullptr)
    delete branch;
  else
    half->push_point(branch);
}

}  // namespace

void march_distribute_point(MarchPoint *branch, SurfaceMarcher *half0, SurfaceMarcher *half1,
                            const Vector3 *across, MarchCurvePoint *seam_copy) {
  const int kind = branch->owner->kind;
  const double s = (kind == MARCH_POINT_ORDINARY || kind == MARCH_POINT_JUNCTION)
                       ? vec3_dot(branch->tangent, *across)
                       : MARCH_ZERO_CONSTANT;
  const int f = s >= g_direction_tolerance ? 1 : (s <= -g_direction_tolerance ? -1 : 0);
  const int g = branch->direction_code == MARCH_BRANCH_LEAVING ? -f : f;
  if (g != 0) {
    if (g > 0 && seam_copy != nullptr) march_move_branch(branch, seam_copy);
    SurfaceMarcher *ahead = g < 0 ? half0 : half1, *behind = g < 0 ? half1 : half0;
    if (ahead != nullptr) {
      ahead->push_point(branch);
    } else if (branch->owner->branch_count() == 1) {
      // The curve runs out of the box here: its half does not exist.
      branch->owner->kind = MARCH_POINT_END;
      branch->direction_code = MARCH_BRANCH_UNDIRECTED;
      march_give(branch, behind);
    } else {
      delete branch;
    }
    return;
  }
  if (branch->line_state == MARCH_LINE_KEPT_AT_END) {
    march_give(branch, half0 != nullptr ? half0 : half1);
    return;
  }
  if (branch->line_state != MARCH_LINE_PLACEHOLDER) branch->line_state = MARCH_LINE_TOUCHING;
  MarchPoint *twin = branch->duplicate();
  march_give(branch, half0);
  if (seam_copy != nullptr) march_move_branch(twin, seam_copy);
  march_give(twin, half1);
}

namespace {

// After the branches of point went to the halves: a half that received none gets a placeholder,
// so that it knows of the curve point on its edge; a seam copy left without branches goes. False
// when the point itself is gone.
bool march_finish_distribution(MarchCurvePoint *point, MarchCurvePoint *copy, SurfaceMarcher *half0,
                               SurfaceMarcher *half1) {
  SurfaceMarcher *halves[2] = {half0, half1 != half0 ? half1 : nullptr};
  for (SurfaceMarcher *half : halves) {
    if (half == nullptr || march_list_has_owner(half->points, point)) continue;
    MarchPoint *placeholder = new MarchPoint(nullptr, nullptr, nullptr);
    placeholder->line_state = MARCH_LINE_PLACEHOLDER;
    point->add_branch(placeholder, nullptr);
    half->push_point(placeholder);
  }
  if (copy != nullptr && copy->branches == nullptr) delete copy;
  if (point->branches != nullptr) return true;
  delete point;
  return false;
}

}  // namespace

// --- walking a line ----------------------------------------------------------------------------

void SurfaceMarcher::walk_hand_over(Walk &walk, MarchPoint *branch, MarchPoint **pending) {
  MarchCurvePoint *point = branch->owner;
  const int s = walk.side;
  const MarchSide &side = problem->sides[s];
  const bool u_line = walk.u_line;
  const double along = march_param(point, s, !u_line);
  const bool low_side = walk.seam || (u_line ? point->params[s].u < walk.value
                                             : point->params[s].v > walk.value);
  Vector3 normal = g_x_axis;
  if (march_kind_allows_side(point->kind, s)) {
    normal = point->normals[s];
    if (side.sense == MARCH_SENSE_REVERSED) vec3_neg(normal, normal);
  }

  // Newton steps of the foot of the point on the line's curve, from its parameter along the line.
  const CurveDef *curve = walk.line->curve;
  const Interval &range = walk.line->range;
  bool on_line = false;
  double x = along, r = 0.0, speed = 0.0;
  Vector3 derivative(0.0, 0.0, 0.0);
  for (int step = 0; curve != nullptr && step < MARCH_PROJECTION_MAX_STEPS; ++step) {
    Point3 c;
    curve->evaluate(x, &c, &derivative, nullptr, 0, 0);
    speed = vec3_length(derivative);
    if (!(speed > MARCH_ZERO_CONSTANT)) break;
    Vector3 e, t, perpendicular;
    point3_diff(e, point->position, c);
    vec3_div(t, derivative, speed);
    const double s_along = vec3_dot(e, t);
    r = vec3_length(vec3_sub(perpendicular, e, vec3_scale(perpendicular, s_along, t)));
    if (std::fabs(s_along) < g_resolution * MARCH_PROJECTION_CONVERGENCE_FACTOR) {
      on_line = true;
      break;
    }
    if (r > g_resolution * MARCH_PROJECTION_DISTANCE_FACTOR) break;
    double next = x + s_along / speed;
    if (next < range.low) {
      if (x == range.low) break;
      next = range.low;
    } else if (next > range.high) {
      if (x == range.high) break;
      next = range.high;
    }
    x = next;
  }
  // A point on a collapsed edge goes to the half its own parameters place it in.
  const bool collapsed = on_line && march_at_collapsed_end(side.surface, sides[s], *walk.line, u_line, point->position);
  on_line = on_line && r <= g_resolution && !collapsed;
  if (FILE *out = march_trace_stream(35))
    std::fprintf(out, "projection onto line: %s at %g, distance %g\n",
                 on_line ? "on" : "off", x, r);

  if ((on_line || (collapsed && r <= g_resolution)) && !march_is_start_kind(point->kind)) {
    // The crossing list repeats this point: it was found by an earlier walk (or, at a collapsed
    // end, started there).
    const double period = curve->period();
    const double x2 = period == 0.0 ? x : (x < 0.5 * (range.low + range.high) ? x + period : x - period);
    const double g = g_resolution / speed;
    IntersectionPoint **slot = &walk.crossings;
    while (*slot != nullptr) {
      IntersectionPoint *c = *slot;
      const Interval spread = c->range_flag ? Interval(c->range_low, c->range_high)
                                            : Interval(c->parameter - g, c->parameter + g);
      if (!spread.contains_value(x) && !spread.contains_value(x2)) {
        slot = &c->next;
        continue;
      }
      const bool at_head = slot == &walk.crossings;
      *slot = c->next;
      delete c;
      if (!(period != 0.0 && at_head)) break;
    }
  }
  if (on_line && vec3_length(normal) <= MARCH_ZERO_CONSTANT) {
    // Without a normal only a branch along the line is known to lie in it.
    UnitVector3 line_dir;
    vec3_normalise(line_dir, derivative);
    Vector3 cross;
    on_line = vec3_length(vec3_cross_unit(cross, branch->tangent, line_dir)) < g_direction_tolerance;
  }
  if (!on_line) {
    march_give(branch, march_collapsed_branch_side(branch, s, u_line, collapsed, walk.value, low_side) ? walk.half0
                                                                                                       : walk.half1);
    return;
  }

  // The same curve point's other branches on this box lie on the line too.
  std::vector<MarchPoint *> group{branch};
  for (MarchPoint **slot = pending; *slot != nullptr;) {
    if ((*slot)->owner == point) {
      group.push_back(*slot);
      *slot = (*slot)->next;
    } else {
      slot = &(*slot)->next;
    }
  }
  if (point->kind == MARCH_POINT_CUT_ONCE_0 || point->kind == MARCH_POINT_CUT_ONCE_1) {
    // A start point met a second time: its cuts are made.
    for (MarchPoint *b : group) delete b;
    return;
  }
  if (point->kind == MARCH_POINT_START_0) point->kind = MARCH_POINT_CUT_ONCE_0;
  if (point->kind == MARCH_POINT_START_1) point->kind = MARCH_POINT_CUT_ONCE_1;
  MarchCurvePoint *copy = walk.periodic_seam ? new MarchCurvePoint(*point) : nullptr;
  march_param(point, s, u_line) = walk.value;
  if (copy != nullptr) march_param(copy, s, u_line) = walk.other_end;
  UnitVector3 line_dir, across;
  vec3_normalise(line_dir, derivative);
  Vector3 raw;
  vec3_normalise(across, unit3_cross_vec(raw, line_dir, normal));
  const Vector3 across_vector = across;
  SurfaceMarcher *half1 = copy != nullptr ? walk.half0 : walk.half1;
  for (MarchPoint *b : group) march_distribute_point(b, walk.half0, half1, &across_vector, copy);
  march_finish_distribution(point, copy, walk.half0, half1);
}

void SurfaceMarcher::walk_crossing(Walk &walk, IntersectionPoint *crossing) {
  const int s = walk.side, o = 1 - s;
  const bool u_line = walk.u_line;
  const MarchBoxSide &block = sides[s];
  const Interval &range = walk.line->range;
  const double x = crossing->parameter;
  Param2 on_s = u_line ? Param2(walk.value, x) : Param2(x, walk.value);
  const MarchSide &other = problem->sides[o];
  const bool other_known = other.present() && other.surface->is_parametric();
  const bool closed_seam = walk.seam && !walk.periodic_seam;
  const int passes = closed_seam ? 2 : 1;
  Point3 c;
  Vector3 derivative(0.0, 0.0, 0.0);
  if (walk.line->curve != nullptr) walk.line->curve->evaluate(x, &c, &derivative, nullptr, 0, 0);
  // The two passes of a closed seam stand for one place: curves ending there share its end point.
  MarchCurvePoint *first_pass = nullptr;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 1) (u_line ? on_s.u : on_s.v) = walk.other_end;
    const Param2 *pa = s == 0 ? &on_s : (other_known ? &crossing->surface_param : nullptr);
    const Param2 *pb = s == 1 ? &on_s : (other_known ? &crossing->surface_param : nullptr);
    MarchCurvePoint *point = add_start_point(&crossing->position, pa, pb, MARCH_POINT_ORDINARY);
    if (point == nullptr) continue;
    if (closed_seam) {
      point->kind = MARCH_POINT_JUNCTION;
      if (first_pass != nullptr) point->join_copies(first_pass);
    }

    // Which branches the box does not take: outside the other side's box, or at an end of the
    // line whose neighbouring edge has been dealt with.
    bool drop_all = false, mark_low = false, mark_high = false, drop_undirected = false;
    if (other.present() && !ParamBox::contains_param(&sides[o].box, point->params[o])) {
      drop_all = true;
    } else if (march_at_collapsed_end(problem->sides[s].surface, block, *walk.line, u_line, crossing->position)) {
      // The points on a collapsed edge come with their own branches; the line only passes them.
      drop_all = true;
    } else if (x == range.low) {
      const int state = block.edge_states[u_line ? MARCH_EDGE_V_LOW : MARCH_EDGE_U_LOW];
      if (state == MARCH_EDGE_DEGENERATE) drop_all = true;
      mark_low = state == MARCH_EDGE_OUTER_WALKED || state == MARCH_EDGE_INNER_WALKED;
      drop_undirected = state == MARCH_EDGE_INNER_WALKED && !u_line;
    } else if (x == range.high) {
      const int state = block.edge_states[u_line ? MARCH_EDGE_V_HIGH : MARCH_EDGE_U_HIGH];
      const bool periodic_along = (u_line ? block.periodic_v : block.periodic_u) != 0;
      if (state == MARCH_EDGE_DEGENERATE || (state == MARCH_EDGE_TO_WALK && periodic_along))
        drop_all = true;
      mark_high = state == MARCH_EDGE_OUTER_WALKED || state == MARCH_EDGE_INNER_WALKED;
      drop_undirected = state == MARCH_EDGE_INNER_WALKED && u_line;
    }
    std::vector<MarchPoint *> branches = march_branches_in(point, this);
    if (drop_all) {
      for (MarchPoint *b : branches) delete b;
      continue;
    }
    if (mark_low || mark_high) {
      std::vector<MarchPoint *> kept;
      for (MarchPoint *b : branches) {
        bool drop = false;
        double along = u_line ? b->directions[s].dv : b->directions[s].du;
        if (b->direction_code == MARCH_BRANCH_LEAVING) along = -along;
        if (point->kind == MARCH_POINT_JUNCTION && std::fabs(along) >= g_direction_tolerance) {
          drop = along < 0.0 ? mark_low : mark_high;
        } else if (drop_undirected) {
          drop = true;
        } else {
          b->line_state = MARCH_LINE_KEPT_AT_END;
        }
        if (drop)
          delete b;
        else
          kept.push_back(b);
      }
      if (kept.empty()) continue;
      branches.swap(kept);
    }
    MarchCurvePoint *copy = walk.periodic_seam ? new MarchCurvePoint(*point) : nullptr;
    if (copy != nullptr) march_param(copy, s, u_line) = walk.other_end;
    Vector3 normal = point->normals[s];
    if (problem->sides[s].sense == MARCH_SENSE_REVERSED) vec3_neg(normal, normal);
    UnitVector3 line_dir, across;
    vec3_normalise(line_dir, derivative);
    Vector3 raw;
    vec3_normalise(across, unit3_cross_vec(raw, line_dir, normal));
    const Vector3 across_vector = across;
    SurfaceMarcher *first = pass == 0 ? walk.half0 : walk.half1;
    SurfaceMarcher *second = pass == 0 ? walk.half1 : walk.half0;
    if (copy != nullptr) second = first;
    for (MarchPoint *b : branches) march_distribute_point(b, first, second, &across_vector, copy);
    if (march_finish_distribution(point, copy, first, second)) first_pass = point;
  }
}

void SurfaceMarcher::walk_line(int direction, double value) {
  const int s = direction / 2;
  const bool u_line = direction % 2 == 0;
  const MarchBoxSide &block = sides[s];
  Walk walk{};
  walk.side = s;
  walk.u_line = u_line;
  if (u_line && block.closed_u) {
    if (value == block.box.u.low) value = block.box.u.high;
    walk.seam = value == block.box.u.high;
    walk.periodic_seam = walk.seam && block.periodic_u;
    walk.other_end = block.box.u.low;
  } else if (!u_line && block.closed_v) {
    if (value == block.box.v.high) value = block.box.v.low;
    walk.seam = value == block.box.v.low;
    walk.periodic_seam = walk.seam && block.periodic_v;
    walk.other_end = block.box.v.high;
  }
  walk.value = value;
  MarchLine line(direction, value, u_line ? block.box.v : block.box.u);
  walk.line = &line;
  if (FILE *out = march_trace_stream(20)) {
    std::fprintf(out, "walk line %d at %g\n", direction, value);
    march_trace_box(this, "  in box", out);
  }
  problem->make_line_curve(&line);
  walk.crossings = problem->line_hits(&line, this);
  struct CrossingsHolder {
    IntersectionPoint **list;
    ~CrossingsHolder() { march_free_crossings(*list); }
  } holder{&walk.crossings};
  split(direction, value);
  walk.half0 = children[0];
  walk.half1 = children[1];

  // The branches not yet handed over belong to no box: an error unwinding the walk destroys them.
  struct PendingHolder {
    MarchPoint *list;
    ~PendingHolder() {
      while (list != nullptr) {
        MarchPoint *b = list;
        list = b->next;
        delete b;
      }
    }
  } pending{points};
  points = nullptr;
  while (pending.list != nullptr) {
    MarchPoint *branch = pending.list;
    pending.list = branch->next;
    branch->next = nullptr;
    walk_hand_over(walk, branch, &pending.list);
  }
  while (walk.crossings != nullptr) {
    IntersectionPoint *crossing = walk.crossings;
    walk.crossings = crossing->next;
    crossing->next = nullptr;
    std::unique_ptr<IntersectionPoint> freed(crossing);
    walk_crossing(walk, crossing);
  }

  if ((children[0] == nullptr) != (children[1] == nullptr)) {
    SurfaceMarcher *half = children[0] != nullptr ? children[0] : children[1];
    for (int k = 0; k < MARCH_SIDE_COUNT; ++k) {
      delete sides[k].patch;
      delete sides[k].patch_box;
      sides[k] = half->sides[k];
      half->sides[k].patch = nullptr;
      half->sides[k].patch_box = nullptr;
    }
    points = half->points;
    half->points = nullptr;
    for (MarchPoint *b = points; b != nullptr; b = b->next) b->marcher = this;
    delete half;
    children[0] = children[1] = nullptr;
  }
}

// --- resolving a box ---------------------------------------------------------------------------

namespace {

// Two branches of which one enters and one leaves: 1 with the join, 0 to cut, -1 for an error
// given back in *code.
int march_pair_join(MarchPoint *a, MarchPoint *b, MarchPoint **from, MarchPoint **to, int *code,
                    int *joins) {
  if (march_tangential(a) && march_tangential(b)) {
    if (a->direction_code == b->direction_code) return 1;
    return 0;
  }
  if (a->direction_code == MARCH_BRANCH_ENTERING) {
    if (b->direction_code != MARCH_BRANCH_LEAVING) return *code = MSG_MARCH_ENTERING_UNMATCHED, -1;
    from[*joins] = a, to[*joins] = b;
  } else {
    if (b->direction_code != MARCH_BRANCH_ENTERING) return *code = MSG_MARCH_NO_ENTERING_BRANCH, -1;
    from[*joins] = b, to[*joins] = a;
  }
  ++*joins;
  return 1;
}

void march_unlist(MarchPoint **list, MarchPoint *branch) {
  for (MarchPoint **slot = list; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == branch) {
      *slot = branch->next;
      branch->next = nullptr;
      return;
    }
}

}  // namespace

int SurfaceMarcher::resolve_box(int single_count, int pair_count, MarchPoint **single,
                                MarchPoint **pair) {
  MarchPoint *from[2], *to[2];
  int joins = 0, code = 0, answer = 1;
  if (pair_count == 0 && single_count == 1) {
    if (!march_tangential(single[0]))
      return march_quiet_error(problem, MSG_MARCH_LONE_SINGLE) ? 1 : 0;
  } else if (pair_count == 0 && single_count == 2) {
    answer = march_pair_join(single[0], single[1], from, to, &code, &joins);
  } else if (pair_count == 0 && single_count == 3) {
    int tangential = 0, aside = 0;
    for (int i = 0; i < 3; ++i)
      if (march_tangential(single[i])) ++tangential, aside = i;
    if (tangential >= 2) return 0;
    if (tangential == 0) return march_quiet_error(problem, MSG_MARCH_NO_TANGENTIAL_SINGLE) ? 1 : 0;
    MarchPoint *rest[2];
    for (int i = 0, k = 0; i < 3; ++i)
      if (i != aside) rest[k++] = single[i];
    answer = march_pair_join(rest[0], rest[1], from, to, &code, &joins);
  } else if (pair_count == 0 && single_count == 0) {
    answer = 1;
  } else if (pair_count > 1 || (pair_count == 0 && single_count > 3)) {
    return 0;
  } else if (single_count == 0) {
    if (!march_tangential(pair[0]) || !march_tangential(pair[1]))
      return march_quiet_error(problem, MSG_MARCH_PAIR_NOT_TANGENTIAL) ? 1 : 0;
  } else if (single_count == 1) {
    MarchPoint *s0 = single[0], *q0 = pair[0], *q1 = pair[1], *chosen = nullptr;
    if (march_tangential(q0)) {
      if (march_tangential(q1)) {
        if (march_tangential(s0)) return 0;
        if (s0->direction_code == q0->direction_code)
          chosen = q1;
        else if (s0->direction_code == q1->direction_code)
          chosen = q0;
        else
          return 0;
      } else {
        chosen = q1;
      }
    } else if (march_tangential(q1)) {
      chosen = q0;
    } else {
      return march_quiet_error(problem, march_tangential(s0) ? MSG_MARCH_PAIR_NOT_TANGENTIAL
                                                             : MSG_MARCH_NO_TANGENTIAL_SINGLE)
                 ? 1
                 : 0;
    }
    answer = march_pair_join(s0, chosen, from, to, &code, &joins);
  } else if (single_count == 2) {
    answer = resolve_double_point(single, pair, &joins, from, to);
  } else {
    return 0;
  }
  if (answer < 0) return march_quiet_error(problem, code) ? 1 : 0;
  if (answer == 0) return 0;

  for (int j = 0; j < joins; ++j)
    if (!problem->can_join(from[j], to[j])) {
      if (FILE *out = march_trace_stream(30)) std::fputs("join refused: box cut\n", out);
      return 0;
    }
  for (int j = 0; j < joins; ++j) {
    march_unlist(&points, from[j]);
    march_unlist(&points, to[j]);
    from[j]->next = to[j];
    to[j]->next = nullptr;
    new MarchLink(this, from[j]);
  }
  while (points != nullptr) {
    MarchPoint *b = points;
    points = b->next;
    if (b->owner->branch_count() == 1 && b->owner->next_copy == b->owner) {
      b->next = singles;
      singles = b;
    } else {
      delete b;
    }
  }
  return 1;
}

int SurfaceMarcher::resolve_double_point(MarchPoint **single, MarchPoint **pair, int *count,
                                         MarchPoint **starts, MarchPoint **ends) {
  MarchPoint *s0 = single[0], *s1 = single[1], *q0 = pair[0], *q1 = pair[1];
  *count = 0;
  if (march_tangential(q0)) std::swap(q0, q1);
  if (march_tangential(q0)) {
    // Both branches touch at the double point: it is resolved only on the box's boundary.
    if (march_tangential(s0) || march_tangential(s1)) return 0;
    const MarchCurvePoint *point = q0->owner;
    for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
      if (!problem->sides[s].present()) continue;
      for (const bool u : {true, false}) {
        const double metric = march_metric(problem->sides[s].surface, point->params[s], u);
        if (metric <= 0.0) continue;
        const double margin = g_resolution / metric;
        const Interval &range = march_range(sides[s], u);
        const double p = u ? point->params[s].u : point->params[s].v;
        if (range.low + margin < p && range.high - margin > p) return 0;
      }
    }
    if (s0->line_state != MARCH_LINE_KEPT_AT_END && s1->line_state != MARCH_LINE_KEPT_AT_END)
      return march_quiet_error(problem, MSG_MARCH_NO_CUT_DIRECTION) ? 1 : 0;
  }
  if (s0->direction_code == q0->direction_code ||
      (march_tangential(s0) && s0->direction_code == s1->direction_code))
    std::swap(s0, s1);
  MarchPoint *si[2] = {s0, s1}, *qi[2] = {q0, q1};
  for (int i = 0; i < 2; ++i) {
    if (march_tangential(si[i]) && march_tangential(qi[i])) return 0;
    if (si[i]->direction_code == qi[i]->direction_code) {
      const int code = si[i]->direction_code == MARCH_BRANCH_LEAVING ? MSG_MARCH_NO_ENTERING_BRANCH
                                                                      : MSG_MARCH_ENTERING_UNMATCHED;
      march_quiet_error(problem, code);
      *count = 0;
      return 1;
    }
    const bool single_starts = si[i]->direction_code == MARCH_BRANCH_ENTERING ||
                               qi[i]->direction_code == MARCH_BRANCH_LEAVING;
    starts[i] = single_starts ? si[i] : qi[i];
    ends[i] = single_starts ? qi[i] : si[i];
  }
  *count = 2;
  return 1;
}

// --- merging -----------------------------------------------------------------------------------

namespace {

// The branch of first's ring, other than first unless itself is set, that ends a chain of
// marcher: where first's chain may follow (or, at its own chain's end, close); null for none.
MarchPoint *march_meeting_branch(MarchPoint *first, const SurfaceMarcher *marcher, bool itself) {
  MarchPoint *b = first;
  do {
    if ((itself || b != first) && b->marcher == marcher && b->link != nullptr && b->next == nullptr)
      return b;
    b = b->next_branch;
  } while (b != first);
  return nullptr;
}

// The chain of link continues after end with link's branches after its first; link leaves the
// list at *slot and is destroyed.
void march_append_chain(MarchLink **slot, MarchLink *link, MarchPoint *end) {
  MarchPoint *first = link->first;
  end->next = first->next;
  for (MarchPoint *b = first->next; b != nullptr; b = b->next) b->link = end->link;
  first->next = nullptr;
  delete first;
  link->first = nullptr;
  *slot = link->next;
  delete link;
}

}  // namespace

void SurfaceMarcher::merge_children() {
  const bool both_chained = children[0] != nullptr && children[0]->links != nullptr &&
                            children[1] != nullptr && children[1]->links != nullptr;
  for (SurfaceMarcher *&half : children) {
    if (half == nullptr) continue;
    MarchLink **link_tail = &links;
    while (*link_tail != nullptr) link_tail = &(*link_tail)->next;
    *link_tail = half->links;
    half->links = nullptr;
    MarchPoint **single_tail = &singles;
    while (*single_tail != nullptr) single_tail = &(*single_tail)->next;
    *single_tail = half->singles;
    half->singles = nullptr;
    delete half;
    half = nullptr;
  }
  for (MarchLink *link = links; link != nullptr; link = link->next) {
    link->marcher = this;
    for (MarchPoint *b = link->first; b != nullptr; b = b->next) b->marcher = this;
  }
  for (MarchPoint *b = singles; b != nullptr; b = b->next) b->marcher = this;
  if (!both_chained) return;
  for (MarchLink **slot = &links; *slot != nullptr;) {
    MarchLink *link = *slot;
    MarchPoint *first = link->first;
    MarchPoint *end = link->closed || first->owner->kind == MARCH_POINT_JUNCTION
                          ? nullptr
                          : march_meeting_branch(first, this, false);
    if (end == nullptr) {
      slot = &link->next;
    } else if (end->link == link) {
      link->closed = 1;
      slot = &link->next;
    } else {
      march_append_chain(slot, link, end);
    }
  }
}

void SurfaceMarcher::finish() {
  for (MarchLink **slot = &links; *slot != nullptr;) {
    MarchLink *link = *slot;
    MarchPoint *first = link->first;
    MarchCurvePoint *point = first->owner;
    MarchCurvePoint *copy = nullptr;
    MarchPoint *end = nullptr;
    if (!link->closed && point->kind != MARCH_POINT_JUNCTION)
      for (copy = point->next_copy; copy != point && end == nullptr; copy = copy->next_copy)
        if (copy->branches != nullptr) end = march_meeting_branch(copy->branches, this, true);
    if (end == nullptr) {
      slot = &link->next;
      continue;
    }
    copy = end->owner;
    if (end->link == link) {
      link->closed = 1;
      slot = &link->next;
      continue;
    }
    // Across the seam the parameters run on by the period.
    ParamVec2 offsets[MARCH_SIDE_COUNT];
    for (int s = 0; s < MARCH_SIDE_COUNT; ++s) param2_diff(offsets[s], copy->params[s], point->params[s]);
    std::vector<MarchCurvePoint *> shifted;
    for (MarchPoint *b = first->next; b != nullptr; b = b->next) {
      if (std::find(shifted.begin(), shifted.end(), b->owner) != shifted.end()) continue;
      shifted.push_back(b->owner);
      for (int s = 0; s < MARCH_SIDE_COUNT; ++s) param2_add_vec_in_place(b->owner->params[s], offsets[s]);
    }
    march_append_chain(slot, link, end);
  }
}

// --- marching ----------------------------------------------------------------------------------

void SurfaceMarcher::march(const Box3 *box) {
  checkpoint("march");
  if (problem->marcher == this) {
    g_march_depth = 0;
  } else if (g_march_depth > problem->max_depth) {
    march_quiet_error(problem, MSG_MARCH_TOO_DEEP);
    return;
  }
  march_box(box);
}

void SurfaceMarcher::march_box(const Box3 *box) {
  if (!box3_overlap(sides[0].patch_box, sides[1].patch_box) ||
      !box3_overlap(sides[0].patch_box, box) || !box3_overlap(sides[1].patch_box, box))
    return;
  if (FILE *out = march_trace_stream(20)) march_trace_box(this, "march", out);

  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    if (!problem->sides[s].present()) continue;
    for (int e = 0; e < MARCH_EDGE_COUNT; ++e) {
      if (sides[s].edge_states[e] != MARCH_EDGE_TO_WALK) continue;
      const ParamBox &b = sides[s].box;
      const double ends[MARCH_EDGE_COUNT] = {b.u.low, b.u.high, b.v.low, b.v.high};
      walk_line(e < MARCH_EDGE_V_LOW ? 2 * s : 2 * s + 1, ends[e]);
    }
  }

  // Classification: singles, pairs of one curve point, or a point the box must be cut through.
  MarchPoint *cut = nullptr, *single[3] = {nullptr, nullptr, nullptr};
  MarchPoint *pair[4] = {nullptr, nullptr, nullptr, nullptr};
  int single_count = 0, pair_count = 0;
  for (MarchPoint *b = points; b != nullptr && cut == nullptr; b = b->next) {
    const int kind = b->owner->kind;
    if (march_is_start_kind(kind)) {
      cut = b;
      break;
    }
    if (kind == MARCH_POINT_END || b->line_state == MARCH_LINE_PLACEHOLDER) continue;
    // A placeholder stands for no branch: it never makes its point a pair.
    int here = 0;
    const MarchPoint *r = b;
    do {
      if (r->marcher == this && r->line_state != MARCH_LINE_PLACEHOLDER) ++here;
      r = r->next_branch;
    } while (r != b);
    if (here == 1) {
      if (single_count < 3) single[single_count] = b;
      ++single_count;
    } else if (here == 2) {
      int k = 0;
      while (k < pair_count && k < 2 && pair[2 * k]->owner != b->owner) ++k;
      if (k < pair_count && k < 2) {
        pair[2 * k + 1] = b;
      } else {
        if (pair_count < 2) pair[2 * pair_count] = b;
        ++pair_count;
      }
    } else {
      cut = b;
    }
  }
  if (FILE *out = march_trace_stream(30)) {
    std::fprintf(out, "box points: %d singles, %d pairs%s\n", single_count, pair_count,
                 cut != nullptr ? ", cut point" : "");
    for (const MarchPoint *b = points; b != nullptr; b = b->next) b->debug_print(out);
  }
  if (cut == nullptr && (parent == nullptr || parent->split_code == MARCH_SPLIT_THROUGH_POINT))
    cut = problem->start_point(this);
  if (cut == nullptr && !(parent == nullptr && (single_count > 1 || pair_count > 0)) &&
      resolve_box(single_count, pair_count, single, pair))
    return;

  const int first_direction = march_next_direction(split_code, problem);
  split_code = cut != nullptr ? MARCH_SPLIT_THROUGH_POINT : MARCH_SPLIT_AT_SPREAD;
  const bool from_pair = cut == nullptr && pair_count > 0;
  if (from_pair) cut = pair[0];
  int direction = -1;
  double value = 0.0;
  if (cut != nullptr) {
    const MarchCurvePoint *point = cut->owner;
    int d = first_direction;
    do {
      const int s = d / 2;
      const bool u = d % 2 == 0;
      if (march_kind_allows_side(point->kind, s)) {
        const double metric = march_metric(problem->sides[s].surface, point->params[s], u);
        if (metric > 0.0) {
          const double margin = g_resolution / metric;
          const Interval &range = march_range(sides[s], u);
          const double p = u ? point->params[s].u : point->params[s].v;
          if (range.low + margin < p && range.high - margin > p) {
            direction = d, value = p;
            break;
          }
        }
      }
      d = march_next_direction(d, problem);
    } while (d != first_direction);
    if (direction < 0 && !from_pair) {
      march_quiet_error(problem, MSG_MARCH_NO_CUT_DIRECTION);
      return;
    }
  }
  if (direction < 0) {
    int d = first_direction;
    do {
      const int s = d / 2;
      const bool u = d % 2 == 0;
      Interval spread;
      std::vector<double> at;
      for (const MarchPoint *b = points; b != nullptr; b = b->next) {
        const double p = u ? b->owner->params[s].u : b->owner->params[s].v;
        spread.unite(Interval(p, p));
        at.push_back(p);
      }
      if (!spread.is_empty() && spread.high - spread.low > g_direction_tolerance) {
        direction = d, value = march_clear_cut(at, spread);
        break;
      }
      d = march_next_direction(d, problem);
    } while (d != first_direction);
    if (direction < 0) {
      march_quiet_error(problem, MSG_MARCH_NO_SPREAD);
      return;
    }
  }
  if (FILE *out = march_trace_stream(30)) std::fprintf(out, "cut %d at %g\n", direction, value);

  walk_line(direction, value);
  ++g_march_depth;
  struct DepthHolder {
    ~DepthHolder() { --g_march_depth; }
  } depth_holder;
  if (children[0] == nullptr && children[1] == nullptr) {
    // The cut kept one half, which this box has taken over: march it again, one level down.
    if (g_march_depth > problem->max_depth) {
      march_quiet_error(problem, MSG_MARCH_TOO_DEEP);
      return;
    }
    march_box(box);
    return;
  }
  for (SurfaceMarcher *half : children)
    if (half != nullptr) half->march(box);
  merge_children();
}
