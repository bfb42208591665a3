#include "surfint/marching/march_problem.h"

#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/curve_fitter.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_constants.h"
#include "surfint/marching/surface_marcher.h"

MarchSide::MarchSide() : period_u(MARCH_DEFAULT_CONSTANT), period_v(MARCH_DEFAULT_CONSTANT) {}

MarchProblem::MarchProblem() = default;

MarchProblem::MarchProblem(const SurfaceDef *a, const SurfaceDef *b, int which) {
  if (a == nullptr)
    which = 1;
  else if (b == nullptr)
    which = 0;
  else if (which > 1)
    which = -1;
  const SurfaceDef *surfaces[MARCH_SIDE_COUNT] = {a, b};
  for (int i = 0; i < MARCH_SIDE_COUNT; ++i) {
    MarchSide &side = sides[i];
    side.surface = surfaces[i];
    if (side.surface == nullptr || (which != -1 && which != i)) continue;
    side.sense = side.surface->is_left_handed() ? MARCH_SENSE_REVERSED : MARCH_SENSE_ALONG;
    side.period_u = side.surface->period_u();
    side.period_v = side.surface->period_v();
  }
}

MarchProblem::~MarchProblem() {
  delete marcher;
  lib_free_surface_intersections(&results);
}

void MarchProblem::make_line_curve(MarchLine *line) {
  const SurfaceDef *surface = sides[line->direction / 2].surface;
  CurveDef *curve = line->direction % 2 == 0 ? surface->iso_curve_at_u(line->value)
                                              : surface->iso_curve_at_v(line->value);
  line->curve = curve;
  if (curve == nullptr) return;
  Interval range;
  curve->param_range(&range, nullptr);
  // A cut of a periodic curve only opens it to start there: it is always opened at the line's low
  // end first, so that the cut at the high end leaves the piece between.
  if (curve->period() != 0.0 || range.low != line->range.low) {
    delete curve->split_at(line->range.low, nullptr);
    curve->param_range(&range, nullptr);
  }
  if (range.high != line->range.high) {
    if (CurveDef *front = curve->split_at(line->range.high, nullptr)) {
      delete curve;
      line->curve = front;
    }
  }
}

MarchPoint *MarchProblem::start_point(SurfaceMarcher *) { return nullptr; }

int MarchProblem::can_join(MarchPoint *from, MarchPoint *to) {
  const Vector3 ta = from->tangent, tb = to->tangent;
  Vector3 chord;
  UnitVector3 d;
  vec3_normalise(d, point3_diff(chord, to->owner->position, from->owner->position));
  const double cosines[3] = {vec3_dot(ta, tb), vec3_dot(ta, d), vec3_dot(tb, d)};
  Vector3 turn_a, turn_b;
  vec3_cross(turn_a, ta, d);
  vec3_cross(turn_b, tb, d);
  // Turning to the same side at both ends makes an S between the two points, not one arc.
  const double s_shape = vec3_dot(turn_a, turn_b);
  // Points found on lines where the surfaces meet at a small angle lie off the curve by more than
  // the resolution: so close together their chord says nothing, the tangents alone decide.
  const bool chord_known = vec3_length(chord) > MARCH_SHORT_CHORD_FACTOR * g_resolution;
  const bool refused = cosines[0] < MARCH_JOIN_LIMIT ||
                       (chord_known && (cosines[1] < MARCH_JOIN_LIMIT || cosines[2] < MARCH_JOIN_LIMIT ||
                                        s_shape > g_resolution));
  FILE *out = refused ? march_trace_stream(30) : nullptr;
  if (out != nullptr) {
    std::fputs("join refused: from tangent ", out);
    vec3_debug_print(ta, out);
    std::fputs(" to tangent ", out);
    vec3_debug_print(tb, out);
    std::fputs(" chord ", out);
    vec3_debug_print(d, out);
    std::fputc('\n', out);
  }
  return refused ? 0 : 1;
}

namespace {

// Gives every curve point of the junction's copy ring one use of a new end point at its
// position, unless it has one.
void march_junction_end_point(MarchCurvePoint *point) {
  if (point->kind != MARCH_POINT_JUNCTION || point->end_point != nullptr) return;
  IntersectionEndPoint *end = new IntersectionEndPoint(point->position);
  MarchCurvePoint *copy = point;
  do {
    copy->end_point = end;
    intersection_end_point_hold(end);
    copy = copy->next_copy;
  } while (copy != point);
}

// Gives the record's end a use of the end point at parameter t.
void march_attach_end(IntersectionEndPoint **slot, double *param, IntersectionEndPoint *end,
                      double t) {
  intersection_end_point_release(*slot);
  intersection_end_point_hold(end);
  *slot = end;
  *param = t;
}

}  // namespace

SurfaceIntersection *MarchProblem::curve_results(MarchLink *link, const Box3 *box) {
  const int n = link->count();
  MarchPoint *last = link->first;
  while (last->next != nullptr) last = last->next;
  MarchCurvePoint *first_point = link->first->owner, *last_point = last->owner;
  march_junction_end_point(first_point);
  march_junction_end_point(last_point);

  std::vector<Point3> positions(n);
  std::vector<UnitVector3> tangents(n);
  std::vector<Param2> params[MARCH_SIDE_COUNT];
  bool parametric[MARCH_SIDE_COUNT];
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    parametric[s] = sides[s].surface != nullptr && sides[s].surface->is_parametric() != 0;
    if (parametric[s]) params[s].resize(n);
  }
  int i = 0;
  for (const MarchPoint *p = link->first; p != nullptr; p = p->next, ++i) {
    positions[i] = p->owner->position;
    tangents[i] = p->tangent;
    for (int s = 0; s < MARCH_SIDE_COUNT; ++s)
      if (parametric[s]) params[s][i] = p->owner->params[s];
  }
  if (FILE *out = march_trace_stream(10))
    std::fprintf(out, "marched curve of %d points%s\n", n, link->closed ? ", closed" : "");
  std::unique_ptr<CurveFitter> fitter(
      make_curve(link->closed ? -n : n, positions.data(), tangents.data(),
                 parametric[0] ? params[0].data() : nullptr, parametric[1] ? params[1].data() : nullptr));
  if (fitter == nullptr) return nullptr;
  SplineCurveDef curve = SplineCurveDef::from_source(fitter.get(), box);
  if (curve.implementation() == nullptr) return nullptr;

  SurfaceIntersection *list = nullptr;
  Interval full;
  curve.param_range(&full, nullptr);
  // A fit that breaks inside the box (off its faces, where the pieces are clipped), where its
  // samples do not settle, leaves out a piece of the traced curve: the marching cannot answer
  // completely.
  const auto strictly_inside = [&](const Point3 &p) {
    if (box == nullptr) return true;
    const Interval *sides[3] = {&box->x, &box->y, &box->z};
    const double at[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
      if (!(at[i] > sides[i]->low + g_resolution && at[i] < sides[i]->high - g_resolution)) return false;
    return true;
  };
  if (quiet == 0) {
    for (int k = 0; const Interval *piece = fitter->piece_interval(k); ++k) {
      for (const double t : {piece->low, piece->high}) {
        if (t == full.low || t == full.high) continue;
        Point3 end;
        curve.point_at(&end, t, 0, 0);
        if (strictly_inside(end)) raise_error(MSG_SSI_NOT_CONVERGED);
      }
    }
  }
  for (int k = 0; const Interval *piece = fitter->piece_interval(k); ++k) {
    std::unique_ptr<CurveDef> piece_curve;
    if (piece->low == full.low && piece->high == full.high) {
      piece_curve.reset(new SplineCurveDef(curve));
    } else {
      delete curve.split_at(piece->low, nullptr);
      piece_curve.reset(curve.split_at(piece->high, nullptr));
    }
    // A piece shorter than the splitting tolerance comes back without curve: nothing to answer.
    if (piece_curve == nullptr || static_cast<const SplineCurveDef &>(*piece_curve).implementation() == nullptr) {
      continue;
    }
    SurfaceIntersection *record = new SurfaceIntersection(piece_curve.release(), list, nullptr, nullptr);
    list = record;
    if (first_point->kind == MARCH_POINT_JUNCTION && piece->low == full.low)
      march_attach_end(&record->start, &record->start_param, first_point->end_point, piece->low);
    if (last_point->kind == MARCH_POINT_JUNCTION && piece->high == full.high)
      march_attach_end(&record->end, &record->end_param, last_point->end_point, piece->high);
  }
  return list;
}

CurveFitter *MarchProblem::make_curve(int, const Point3 *, const UnitVector3 *, const Param2 *,
                                      const Param2 *) {
  return nullptr;
}

SurfaceIntersection *MarchProblem::point_result(MarchPoint *, const Box3 *) { return nullptr; }
