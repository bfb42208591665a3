#pragma once
// TraceStep: the state of one trace of an intersection branch through the first surface's
// normalised parameter plane: the point it stands on, its direction, the pending step, the
// candidate the step leads to and the listed point it would reach. Its operations predict a step
// along the local conic, correct it onto the intersection, and shrink or grow it until the
// problem's step ratio accepts it. Points are the problem's SurfacePairConic objects; the trace
// owns clones of its current point and candidate.

#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"

class Conic2;
class ConicArc;
class FoundPointNode;
class SurfacePairConic;
class SurfacePairProblem;

// Values of TraceStep::kind.
enum TraceStepKind {
  TRACE_STEP_RETURNS_TO_START = 0,
  TRACE_STEP_REACHES_BOUNDARY_POINT = 1,
  TRACE_STEP_REACHES_ARC = 2,
  TRACE_STEP_REACHES_POINT_ARC = 3,
  TRACE_STEP_PENDING = 4,
  TRACE_STEP_LOST = 5,     // a correction left the box or failed
  TRACE_STEP_OUTSIDE = 6,  // the candidate lies outside a domain
  TRACE_STEP_STALLED = 7,  // the step fell below g_direction_tolerance
  TRACE_STEP_FRESH = 8,
};

// Values of TraceStep::mode.
enum TraceStepMode {
  TRACE_FORWARD = 0,
  TRACE_BACKWARD = 1,  // directions reversed against the conic tangents
  TRACE_TANGENCY = 2,  // the surfaces touch along the branch
};

struct TraceStep {
  TraceStep() = default;
  TraceStep(const TraceStep &) = delete;
  TraceStep &operator=(const TraceStep &) = delete;
  ~TraceStep() { release(); }

  // Stands on a clone of start's point, facing direction, and proposes the first step.
  void start(SurfacePairProblem *problem, FoundPointNode *start, const ParamDir2 &direction, int from_arc,
             int mode);
  // A pending step from a clone of a to a clone of b, directions by mode.
  void between(SurfacePairProblem *problem, SurfacePairConic *a, SurfacePairConic *b, int mode);
  // Stands on a clone of start again, tracing backward from it.
  void restart_backward(SurfacePairConic *start);
  // Deletes current and candidate.
  void release();
  // Hands current to the problem and proposes a step of the problem's length.
  void new_step();
  // A step of length h along direction, bent onto the circle of curvature k0.
  void set_step(double h);
  // The box of the sector of radius h and half-angle the largest turning angle about direction.
  void set_box(double h);
  // The candidate becomes current.
  void advance();
  // 1 when p lies ahead within the turning angle and nearer than the step: the candidate is
  // then p's point; otherwise the step is shortened to reach no further than p.
  int accept_target(SurfacePairConic *p);
  // Kind 0 when the step reaches the trace's start point p.
  void aim_at_start(SurfacePairConic *p);
  // Kind 1 (target node) when the step reaches the listed boundary point.
  void aim_at_boundary_point(FoundPointNode *node);
  // Kind 2, or 3 for a point-like arc (target arc), when the step reaches the arc's point.
  void aim_at_arc(ConicArc *arc);
  // The curve point from q in box that continues the trace's direction; null for none.
  SurfacePairConic *correct(SurfacePairConic *q, const ParamBox *box);
  // Predicts along the step and corrects: a candidate with its end direction, or none.
  void predict_correct();
  void set_end_direction();
  // 1 with an accepted candidate; 0 when the trace ends (kind tells why).
  int step();
  // +1 when the curve across q's conic turns towards the trace ahead of q (a singular point lies
  // ahead), -1 when behind, 0 when no crossing curve is near.
  int singular_side(SurfacePairConic *q);
  // A singular point ahead of the trace within the step's reach (the problem's point object), or
  // null; the step shrinks while it looks and the search ends once it falls below
  // g_direction_tolerance.
  SurfacePairConic *find_singular_ahead();
  // Files the singular point s found ahead (or the points near it) and shortens the step so that
  // it stops short of s.
  void add_singular(SurfacePairConic *s);

  SurfacePairProblem *problem = nullptr;
  SurfacePairConic *current = nullptr;    // owned
  SurfacePairConic *candidate = nullptr;  // owned
  FoundPointNode *target = nullptr;
  int kind = TRACE_STEP_FRESH;
  int from_arc = 0;
  int end_slot = -1;
  ParamBox box;
  ParamVec2 step_vector;  // the pending step from current
  ParamDir2 direction;
  ParamDir2 end_direction;
  double k0 = 0.0, k1 = 0.0;  // curvatures of the conics at current and candidate, or unset
  int mode = TRACE_FORWARD;
  int limited = 0;

 private:
  void drop_candidate();
  double step_length() const;
  void scale_step(double f);
  // The singular point searched from the step's end.
  Conic2 *singular_from_step_end();
  // The step's curvature-bent form at current's conic.
  void take_candidate(SurfacePairConic *p);
};
