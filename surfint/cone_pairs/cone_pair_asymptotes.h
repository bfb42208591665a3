#pragma once
// Whether the intersection of two cones runs off to infinity: far from the apexes a nappe is the
// cone of its ruling directions, so the curve reaches infinity along every direction that is a
// ruling direction of both.
class ConeDef;

// 1 when k has ruling directions both strictly inside and strictly outside l's cone of ruling
// directions: two rulings run parallel far out, the tangent planes along them cross, and a branch
// of the intersection follows their line to infinity. A cylinder (one direction, shared only in
// a limiting position) and cones whose direction cones merely touch give 0. Cones of one cone of
// ruling directions (a cone and a moved copy) meet in a plane section of k: 1 when it is a
// hyperbola or a parabola.
bool cone_pair_runs_to_infinity(const ConeDef *k, const ConeDef *l);
