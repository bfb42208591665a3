// The value types in the inner loops: points through a transform, boxes through a transform and
// the overlap and union tests, over arrays of inputs made in code.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/values/box3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

namespace {

// One iteration runs over a whole array, so the item counts multiply by this; the arrays must have
// exactly this length.
constexpr int INPUT_COUNT = 1024;

// x stays within 10 of zero and y within 5, while z climbs from 0 to 10.23.
std::vector<Point3> make_points() {
  std::vector<Point3> points;
  points.reserve(INPUT_COUNT);
  for (int i = 0; i < INPUT_COUNT; ++i)
    points.emplace_back(std::sin(0.1 * i) * 10, std::cos(0.37 * i) * 5, 0.01 * i);
  return points;
}

// Boxes of 1 x 0.5 x 2 with a point of make_points as low corner; the first runs from (0, 5, 0) to
// (1, 5.5, 2).
std::vector<Box3> make_boxes() {
  std::vector<Box3> boxes;
  boxes.reserve(INPUT_COUNT);
  for (const Point3 &p : make_points()) boxes.emplace_back(p, Point3(p.x + 1, p.y + 0.5, p.z + 2));
  return boxes;
}

// Combines a rotation about a skew axis, a scaling by 1.5 and a shift, so that no part of the
// transform is trivial.
Transform make_placement() {
  Transform rotation, shift, scaling, t;
  transform_make_rotation(rotation, 0.7, UnitVector3(1, 2, 3));
  transform_make_translation(shift, Vector3(4, -1, 2));
  transform_make_scaling(scaling, 1.5);
  transform_compose(t, &rotation, &scaling);
  t.compose_in_place(&shift);
  return t;
}

// The output is allocated before the loop. Passing its address to DoNotOptimize and then
// clobbering memory forces the stores to happen in each iteration.
void BM_PointTransform(benchmark::State &state) {
  const std::vector<Point3> points = make_points();
  std::vector<Point3> out(points.size());
  const Transform t = make_placement();
  for (auto _ : state) {
    for (size_t i = 0; i < points.size(); ++i) point3_transform(out[i], points[i], &t);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_PointTransform);

void BM_PointTransformInPlace(benchmark::State &state) {
  std::vector<Point3> points = make_points();
  const Transform t = make_placement();
  Transform inverse;
  // Without the way back the scaling by 1.5 would pile up, and the coordinates would overflow a
  // double after about 1750 passes.
  transform_inverse(&t, inverse);
  for (auto _ : state) {
    // There and back, so the values stay bounded however long the loop runs.
    for (Point3 &p : points) point3_transform_in_place(p, &t);
    for (Point3 &p : points) point3_transform_in_place(p, &inverse);
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  // Each point is transformed twice in an iteration, which makes 2048 items.
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT * 2);
}
BENCHMARK(BM_PointTransformInPlace);

// No input has zero length: z is 0 only for the first point, and there y is 5.
void BM_UnitVectorNormalise(benchmark::State &state) {
  const std::vector<Point3> points = make_points();
  std::vector<UnitVector3> out(points.size());
  for (auto _ : state) {
    for (size_t i = 0; i < points.size(); ++i)
      vec3_normalise(out[i], Vector3(points[i].x, points[i].y, points[i].z));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_UnitVectorNormalise);

void BM_BoxTransform(benchmark::State &state) {
  const std::vector<Box3> boxes = make_boxes();
  std::vector<Box3> out(boxes.size());
  const Transform t = make_placement();
  for (auto _ : state) {
    for (size_t i = 0; i < boxes.size(); ++i) box3_transform(out[i], boxes[i], &t);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_BoxTransform);

// The inputs mix hits and misses: box 29 starts near (2.4, -1.3, 0.29) and meets the probe, while
// from box 501 on every box starts above the probe's top at z = 5. Summing the results keeps each
// test alive.
void BM_BoxOverlap(benchmark::State &state) {
  const std::vector<Box3> boxes = make_boxes();
  const Box3 probe(Point3(-2, -2, 0), Point3(3, 2, 5));
  for (auto _ : state) {
    int overlapping = 0;
    for (const Box3 &b : boxes) overlapping += box3_overlap(&probe, &b);
    benchmark::DoNotOptimize(overlapping);
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_BoxOverlap);

// Each union needs the result of the one before, so this measures a dependent chain, not
// independent calls.
void BM_BoxUnion(benchmark::State &state) {
  const std::vector<Box3> boxes = make_boxes();
  for (auto _ : state) {
    Box3 all;
    for (const Box3 &b : boxes) all.unite(b);
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_BoxUnion);

// One item is an intersection together with the containment test on its result, so the time covers
// both calls.
void BM_BoxIntersectAndContain(benchmark::State &state) {
  const std::vector<Box3> boxes = make_boxes();
  const Box3 probe(Point3(-2, -2, 0), Point3(3, 2, 5));
  for (auto _ : state) {
    int inside = 0;
    Box3 common;
    for (const Box3 &b : boxes) {
      box3_intersect(common, &probe, &b);
      inside += probe.contains_box(common);
    }
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}
BENCHMARK(BM_BoxIntersectAndContain);

}  // namespace
