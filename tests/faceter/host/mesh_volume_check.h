#pragma once
// The volume a body's mesh encloses, faceted at two deviations a quarter apart, with the checks
// every closed solid's mesh is held to. Each faceting runs in a committed step of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/planar_face_checks.h"

namespace mesh_volume_check {

using namespace body_mesh_measures;

// A volume measured at two deviations a quarter apart: the finer one and its error bound.
struct MeshVolume {
  double volume = 0.0;
  double bound = 0.0;
};

inline FacetSettings *triangles(double d) {
  FacetSettings *s = nullptr;
  facet_settings_create(&s);
  facet_settings_set(s, 0.0, 0.0, d, 0.0, 0.0, 0.0, 0, 0, 1);
  return s;
}

// The body faceted at each fraction of size in turn (each faceting committed): the mesh closed
// by position with V - E + F = euler (unless closed_by_position is false: solids touching along an
// edge share points there that each face samples alone), and by vertex identity once merged
// along the edges;
// the volume within area x deviation of exact and its error at least halving from one fraction to
// the next, a quarter of it; every planar face's triangles cover it once over.
inline MeshVolume mesh_volume(Body *body, double size, double exact, double area, long long euler,
                              bool closed_by_position = true) {
  MeshVolume measured;
  double coarser_error = -1.0;
  for (double fraction : {0.02, 0.005}) {
    SCOPED_TRACE(fraction);
    const double deviation = fraction * size;
    change_step_begin(0);
    FacetSettings *settings = triangles(deviation);
    EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
    EXPECT_EQ(facet_discard_body(body), 1);
    EXPECT_EQ(facet_body(body), 1);
    planar_face_checks::expect_planar_faces_covered(body, deviation);
    MeshHandle *mesh = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
    const Topology t = topology_of(mesh, true);
    EXPECT_GT(t.polygons, 0);
    EXPECT_EQ(t.bad_edges, 0);
    if (closed_by_position) {
      EXPECT_EQ(t.border_edges, 0);
      EXPECT_EQ(t.euler(), euler);
    }
    measured.volume = volume_of(mesh);
    measured.bound = area * deviation;
    const double error = std::fabs(measured.volume - exact);
    EXPECT_LE(error, measured.bound);
    // An error within a hundred-thousandth of its bound is rounding (exact polygons, or
    // coordinates far from the origin): it no longer halves.
    if (coarser_error > 1e-5 * measured.bound) {
      EXPECT_LT(error, 0.5 * coarser_error);
    }
    coarser_error = error;
    MeshHandle::discard(mesh);
    MeshHandle *merged = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &merged, 1), 1);
    const Topology m = topology_of(merged, false);
    EXPECT_EQ(m.bad_edges, 0) << "merged";
    EXPECT_EQ(m.border_edges, 0) << "merged";
    if (closed_by_position) {
      EXPECT_EQ(m.vertices, t.vertices) << "merged";
    }
    EXPECT_EQ(m.euler(), euler) << "merged";
    MeshHandle::discard(merged);
    facet_discard_body(body);
    settings->lose();
    change_step_end(1, 0);
  }
  return measured;
}

}  // namespace mesh_volume_check
