// Planar profile offsets beside OpenCASCADE's BRepOffsetAPI_MakeOffset on the same closed profiles
// of lines and arcs: the same length and enclosed area with arcs at the corners (GeomAbs_Arc) and
// with the pieces extended to meet (GeomAbs_Intersection). Built only where OpenCASCADE is
// installed, and not under the address sanitizer: there the peer's outward offsets of these faces
// come out empty or inward, so its answers cannot serve as a reference.
#include <gtest/gtest.h>

#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_OFFSET) && __has_include(<BRepOffsetAPI_MakeOffset.hxx>) && \
    !defined(KERNEL_TEST_SANITIZED)

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <vector>

#include "model/topology/body.h"
#include "model/topology/wire.h"
#include "operations/offsets/offset_profile.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/offsets/offset_profile_support.h"

namespace {

using OffsetPeerTest = RolledBackStepTest;
using offset_profile_support::measure_wire;
using offset_profile_support::profile_body;
using offset_profile_support::ProfileStep;

constexpr double AGREEMENT = 1e-9;

gp_Pnt peer_point(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }

// The profile as an OpenCASCADE face bounded by one wire.
TopoDS_Face peer_face(const std::vector<ProfileStep> &steps) {
  BRepBuilderAPI_MakeWire wire;
  const size_t count = steps.size();
  for (size_t i = 0; i < count; ++i) {
    const ProfileStep &s = steps[i];
    const gp_Pnt from = peer_point(s.from), to = peer_point(steps[(i + 1) % count].from);
    if (s.turn == 0) {
      wire.Add(BRepBuilderAPI_MakeEdge(from, to).Edge());
    } else {
      const double radius = from.Distance(peer_point(s.centre));
      const gp_Circ circle(gp_Ax2(peer_point(s.centre), gp_Dir(0, 0, s.turn)), radius);
      wire.Add(BRepBuilderAPI_MakeEdge(circle, from, to).Edge());
    }
  }
  return BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face();
}

struct PeerMeasure {
  double length = 0.0;
  double area = 0.0;
  int wires = 0;
};

// The offset of the face's boundary by value, with its length and the area of the face it bounds.
PeerMeasure peer_offset(const TopoDS_Face &face, double value, GeomAbs_JoinType join) {
  BRepOffsetAPI_MakeOffset offset(face, join);
  offset.Perform(value);
  PeerMeasure measure;
  if (!offset.IsDone()) return measure;
  for (TopExp_Explorer it(offset.Shape(), TopAbs_WIRE); it.More(); it.Next()) {
    const TopoDS_Wire &wire = TopoDS::Wire(it.Current());
    ++measure.wires;
    GProp_GProps line;
    BRepGProp::LinearProperties(wire, line);
    measure.length += line.Mass();
    GProp_GProps surface;
    BRepGProp::SurfaceProperties(BRepBuilderAPI_MakeFace(wire, Standard_True).Face(), surface);
    measure.area += std::fabs(surface.Mass());
  }
  return measure;
}

// The peer's offset outwards (d > 0) or inwards by |d|: its sign for a side depends on the face's
// orientation, so both are made and the larger (smaller) enclosed area is taken.
PeerMeasure peer_offset_side(const TopoDS_Face &face, double d, GeomAbs_JoinType join) {
  const PeerMeasure plus = peer_offset(face, std::fabs(d), join);
  const PeerMeasure minus = peer_offset(face, -std::fabs(d), join);
  if (plus.wires == 0) return minus;
  if (minus.wires == 0) return plus;
  return (plus.area > minus.area) == (d > 0) ? plus : minus;
}

// The 2 x 2 square with its corner at (2, 2) rounded to radius r.
std::vector<ProfileStep> filleted_square(double r) {
  return {ProfileStep{{0, 0, 0}}, ProfileStep{{2, 0, 0}}, ProfileStep{{2, 2 - r, 0}, 1, {2 - r, 2 - r, 0}},
          ProfileStep{{2 - r, 2, 0}}, ProfileStep{{0, 2, 0}}};
}

// A slot: two straight sides and two half circles of radius 0.5.
std::vector<ProfileStep> slot() {
  return {ProfileStep{{0, 0, 0}}, ProfileStep{{3, 0, 0}, 1, {3, 0.5, 0}}, ProfileStep{{3, 1, 0}},
          ProfileStep{{0, 1, 0}, 1, {0, 0.5, 0}}};
}

// An L whose inner corner is rounded to radius 0.3 (a concave arc) and one outer corner to 0.5.
std::vector<ProfileStep> rounded_l() {
  return {ProfileStep{{0, 0, 0}},           ProfileStep{{2.5, 0, 0}, 1, {2.5, 0.5, 0}}, ProfileStep{{3, 0.5, 0}},
          ProfileStep{{3, 1, 0}},           ProfileStep{{1.3, 1, 0}, -1, {1.3, 1.3, 0}}, ProfileStep{{1, 1.3, 0}},
          ProfileStep{{1, 2.5, 0}},         ProfileStep{{0, 2.5, 0}}};
}

// A triangle whose base is replaced by the long arc about a centre below it, meeting the other
// sides at corners.
std::vector<ProfileStep> bowed_triangle() {
  return {ProfileStep{{0, 0, 0}, 1, {1, -1.5, 0}}, ProfileStep{{2, 0, 0}}, ProfileStep{{1, 2, 0}}};
}

TEST_F(OffsetPeerTest, LengthsAndAreasAgreeWithMakeOffset) {
  struct Case {
    const char *what;
    std::vector<ProfileStep> profile;
    double d;  // > 0 outwards
    bool mitres;  // corners only between straight pieces, so the two extensions agree
  };
  const Case cases[] = {
      {"filleted square outwards", filleted_square(0.3), 0.25, true},
      {"filleted square inwards", filleted_square(0.3), -0.4, true},
      {"slot outwards", slot(), 0.3, true},
      {"slot inwards", slot(), -0.2, true},
      {"rounded L outwards", rounded_l(), 0.2, true},
      {"rounded L outwards past the inner arc's centre", rounded_l(), 0.4, true},
      {"rounded L inwards", rounded_l(), -0.2, true},
      {"bowed triangle outwards", bowed_triangle(), 0.3, false},
      {"bowed triangle inwards", bowed_triangle(), -0.15, false},
  };
  for (const Case &c : cases) {
    const TopoDS_Face face = peer_face(c.profile);
    for (int mode : {OFFSET_CORNER_ARC, OFFSET_CORNER_MITRE}) {
      if (mode == OFFSET_CORNER_MITRE && !c.mitres) continue;
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
      const PeerMeasure peer =
          peer_offset_side(face, c.d, mode == OFFSET_CORNER_ARC ? GeomAbs_Arc : GeomAbs_Intersection);
      ASSERT_EQ(peer.wires, 1);
      Body *result = sweep_segment_side_edges(profile_body(c.profile, true), c.d, Vector3(0, 0, 1), mode, 0);
      ASSERT_NE(result->first_wire, nullptr);
      ASSERT_EQ(result->first_wire->next, nullptr);
      const auto measure = measure_wire(result->first_wire);
      EXPECT_NEAR(measure.length, peer.length, AGREEMENT);
      EXPECT_NEAR(std::fabs(measure.area), peer.area, AGREEMENT);
    }
  }
}

}  // namespace

#endif
