// Booleans of swept solids beside OpenCASCADE's BRepAlgoAPI_Fuse, BRepAlgoAPI_Common and
// BRepAlgoAPI_Cut on the same solids made by BRepPrimAPI: equal volumes (the kernel's from its
// faceted result, within area x deviation) and areas (BRepGProp), and equal face, edge and vertex
// counts (TopExp::MapShapes). Built only where OpenCASCADE is installed.
#include <gtest/gtest.h>

#if defined(KERNEL_TEST_OCCT_BOOLEAN) && __has_include(<BRepAlgoAPI_Fuse.hxx>)

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <functional>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/boolean_operation.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace body_mesh_measures;
namespace bodies = boolean_test_bodies;

// The fixture adds nothing to its base, which leaves no step open once it has set up. The test
// below therefore opens and closes its own steps around whatever it builds or measures in the
// kernel.
class BooleanSolidsPeerTest : public BooleanSolidsFixture {};

// Both sides fill this same record, so the test can compare it field by field. The zero defaults
// are also the right answer for an empty result, such as a block less its equal.
struct Measures {
  double volume = 0.0, area = 0.0;
  int faces = 0, edges = 0, vertices = 0;
};

// A shape map keeps each shared face, edge or vertex once, however many times the walk meets it.
// In a plain box every edge is reached from two faces, which makes 24 visits, yet the map holds
// 12, beside 6 faces and 8 vertices.
Measures peer_measures(const TopoDS_Shape &shape) {
  Measures m;
  // Volume and surface need a framework each, because the property calls add to what the framework
  // already holds. Mass() then means volume or area according to which call filled it.
  GProp_GProps volume, surface;
  BRepGProp::VolumeProperties(shape, volume);
  BRepGProp::SurfaceProperties(shape, surface);
  m.volume = volume.Mass();
  m.area = surface.Mass();
  TopTools_IndexedMapOfShape faces, edges, vertices;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  m.faces = faces.Extent();
  m.edges = edges.Extent();
  m.vertices = vertices.Extent();
  return m;
}

// This is used twice, as the faceting tolerance in kernel_measures and as the factor on the area
// in the volume check. Changing it moves the mesh and the allowed error together.
constexpr double DEVIATION = 0.005;

// The kernel's result: its volume faceted within DEVIATION, its area and its counts.
Measures kernel_measures(Body *body) {
  Measures m;
  const topology_construction::BodyCounts c = topology_construction::count_body(body);
  m.faces = c.faces;
  m.edges = static_cast<int>(c.edges.size());
  m.vertices = static_cast<int>(c.vertices.size());
  // An empty result is measured by its counts alone, and area and volume stay zero. The return
  // stands before change_step_begin, so no step is left open behind it.
  if (c.faces == 0) return m;
  change_step_begin(0);
  double error = 0.0;
  // The area comes from the body itself, before any mesh exists, so the faceting deviation does
  // not enter it. That is why the test can hold it to a far tighter bound than the volume.
  AreaMoments moments;
  area_properties(&moments, body, 1e-10, &error);
  m.area = moments.area();
  FacetSettings *settings = nullptr;
  facet_settings_create(&settings);
  facet_settings_set(settings, 0.0, 0.0, DEVIATION, 0.0, 0.0, 0.0, 0, 0, 1);
  // These checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
  // value. After a failure the code runs on, and volume_of reads a handle still null as zero
  // volume.
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  EXPECT_EQ(facet_body(body), 1);
  MeshHandle *mesh = nullptr;
  EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
  // The sum is signed, so it relies on every polygon being wound outward from the material. For
  // the block inside a block, the outer shell of the difference gives 8 and the cavity's shell,
  // facing the void, gives -1, which leaves 7.
  m.volume = volume_of(mesh);
  // The volume must be read before this, since volume_of walks the polygons held by the handle.
  // The body's facets and then the settings are given up after it, all inside the step opened
  // above.
  MeshHandle::discard(mesh);
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return m;
}

TopoDS_Shape peer_box(const gp_Pnt &lo, const gp_Pnt &hi) { return BRepPrimAPI_MakeBox(lo, hi).Shape(); }

// The cylinder of radius r about the vertical line through (x, y), from z0 to z1.
TopoDS_Shape peer_cylinder(double x, double y, double r, double z0, double z1) {
  // The axis starts at z0 and the maker wants a height, not a top, so a cylinder from -1 to 3
  // passes 4. With only a main direction given, gp_Ax2 picks the x direction itself, and that
  // places the seam, which counts as an edge.
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0), gp_Dir(0, 0, 1)), r, z1 - z0).Shape();
}

// Every pair goes through all three operations. Measures are compared with EXPECT, so one mismatch
// does not hide the others, while a boolean that fails or gives no body ends the whole test,
// including the pairs still to come.
TEST_F(BooleanSolidsPeerTest, VolumesAreasAndCountsAgreeWithOpenCascade) {
  struct Case {
    const char *name;
    // These are makers rather than solids, so each operation starts from fresh bodies. The two
    // kernel makers have to be called with a change step open. Order matters for subtraction,
    // where the tool is taken from the blank.
    std::function<Body *()> blank, tool;
    std::function<TopoDS_Shape()> peer_blank, peer_tool;
  };
  // Each row must describe the same two solids to both sides. The rows with a 1e-9 offset are the
  // exception: their peer cylinder stands at exactly 3, so the kernel is expected to give the
  // counts of true contact, and the offset's effect on volume and area is far below the
  // tolerances.
  const Case cases[] = {
      {"overlapping blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({1, 1, 1}, {3, 3, 3}); }, [] { return peer_box({0, 0, 0}, {2, 2, 2}); },
       [] { return peer_box({1, 1, 1}, {3, 3, 3}); }},
      {"blocks sharing a face", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({2, 0, 0}, {4, 2, 2}); }, [] { return peer_box({0, 0, 0}, {2, 2, 2}); },
       [] { return peer_box({2, 0, 0}, {4, 2, 2}); }},
      {"disjoint blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({5, 0, 0}, {7, 2, 2}); }, [] { return peer_box({0, 0, 0}, {2, 2, 2}); },
       [] { return peer_box({5, 0, 0}, {7, 2, 2}); }},
      {"block inside a block", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}); }, [] { return peer_box({0, 0, 0}, {2, 2, 2}); },
       [] { return peer_box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}); }},
      {"equal blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0, 0, 0}, {2, 2, 2}); }, [] { return peer_box({0, 0, 0}, {2, 2, 2}); },
       [] { return peer_box({0, 0, 0}, {2, 2, 2}); }},
      {"a cylinder through a block", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(2, 2, 1, -1, 3); }, [] { return peer_box({0, 0, 0}, {4, 4, 2}); },
       [] { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(2, 2, -1), gp_Dir(0, 0, 1)), 1.0, 4.0).Shape(); }},
      {"a wide cylinder through a cube", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::cylinder(5, 5, 3, -1, 11); }, [] { return peer_box({0, 0, 0}, {10, 10, 10}); },
       [] { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 3.0, 12.0).Shape(); }},
      {"torus inside a block", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::torus({5, 5, 5}, 3, 1); }, [] { return peer_box({0, 0, 0}, {10, 10, 10}); },
       [] { return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp_Dir(0, 0, 1)), 3.0, 1.0).Shape(); }},
      {"a cylinder and its copy", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, [] { return peer_cylinder(0, 0, 1, 0, 2); },
       [] { return peer_cylinder(0, 0, 1, 0, 2); }},
      {"equal cylinders side by side with coplanar caps", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0.5, 0, 1, 0, 2); }, [] { return peer_cylinder(0, 0, 1, 0, 2); },
       [] { return peer_cylinder(0.5, 0, 1, 0, 2); }},
      {"concentric cylinders with coplanar caps", [] { return bodies::cylinder(0, 0, 1.5, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, [] { return peer_cylinder(0, 0, 1.5, 0, 2); },
       [] { return peer_cylinder(0, 0, 1, 0, 2); }},
      {"coaxial cylinders overlapping along the axis", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 1, 3); }, [] { return peer_cylinder(0, 0, 1, 0, 2); },
       [] { return peer_cylinder(0, 0, 1, 1, 3); }},
      {"a boss on a plate", [] { return bodies::block({-2, -2, -1}, {2, 2, 0}); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, [] { return peer_box({-2, -2, -1}, {2, 2, 0}); },
       [] { return peer_cylinder(0, 0, 1, 0, 2); }},
      {"a blind hole in a plate", [] { return bodies::block({-2, -2, -1}, {2, 2, 0}); },
       [] { return bodies::cylinder(0, 0, 1, -0.5, 0); }, [] { return peer_box({-2, -2, -1}, {2, 2, 0}); },
       [] { return peer_cylinder(0, 0, 1, -0.5, 0); }},
      {"a torus groove centred on a plane face", [] { return bodies::block({-4, -4, -2}, {4, 4, 0}); },
       [] { return bodies::torus({0, 0, 0}, 2, 0.5); }, [] { return peer_box({-4, -4, -2}, {4, 4, 0}); },
       [] { return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2.0, 0.5).Shape(); }},
      {"two blocks sharing one edge", [] { return bodies::block({0, 0, 0}, {1, 1, 1}); },
       [] { return bodies::block({1, 1, 0}, {2, 2, 1}); }, [] { return peer_box({0, 0, 0}, {1, 1, 1}); },
       [] { return peer_box({1, 1, 0}, {2, 2, 1}); }},
      {"two blocks touching at a corner", [] { return bodies::block({0, 0, 0}, {1, 1, 1}); },
       [] { return bodies::block({1, 1, 1}, {2, 2, 2}); }, [] { return peer_box({0, 0, 0}, {1, 1, 1}); },
       [] { return peer_box({1, 1, 1}, {2, 2, 2}); }},
      {"a cylinder touching a block face from inside", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(1, 2, 1, -1, 3); }, [] { return peer_box({0, 0, 0}, {4, 4, 2}); },
       [] { return peer_cylinder(1, 2, 1, -1, 3); }},
      // Both cylinders' seams lie at their largest x: along the contact, exactly and within the
      // resolution either way.
      {"a cylinder touching a block face from inside along its seam", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(3, 2, 1, -1, 3); }, [] { return peer_box({0, 0, 0}, {4, 4, 2}); },
       [] { return peer_cylinder(3, 2, 1, -1, 3); }},
      {"a cylinder 1e-9 inside a block face along its seam", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(3 - 1e-9, 2, 1, -1, 3); }, [] { return peer_box({0, 0, 0}, {4, 4, 2}); },
       [] { return peer_cylinder(3, 2, 1, -1, 3); }},
      {"a cylinder 1e-9 across a block face along its seam", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(3 + 1e-9, 2, 1, -1, 3); }, [] { return peer_box({0, 0, 0}, {4, 4, 2}); },
       [] { return peer_cylinder(3, 2, 1, -1, 3); }},
      // The cylinder runs along the tube and leaves it across the torus's outer seam, 1e-5 from the
      // line where it would cross the seam at the cylinder's own seam.
      {"a cylinder along a torus's tube, 1e-5 off its seam", [] { return bodies::torus({0, 0, 0}, 3, 1); },
       [] { return bodies::cylinder_along_x(3, 1e-5, 0.5, -5, 5); },
       [] { return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 3.0, 1.0).Shape(); },
       [] { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-5, 3, 1e-5), gp_Dir(1, 0, 0)), 0.5, 10.0).Shape(); }},
  };
  for (const Case &c : cases)
    for (int operation : {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION}) {
      SCOPED_TRACE(testing::Message() << c.name << " operation " << operation);
      const TopoDS_Shape a = c.peer_blank(), b = c.peer_tool();
      // Cut removes its second argument from its first, matching the blank and tool order given to
      // op_boolean below.
      const TopoDS_Shape peer_shape = operation == BOOLEAN_UNION          ? BRepAlgoAPI_Fuse(a, b).Shape()
                                      : operation == BOOLEAN_INTERSECTION ? BRepAlgoAPI_Common(a, b).Shape()
                                                                          : BRepAlgoAPI_Cut(a, b).Shape();
      const Measures peer = peer_measures(peer_shape);
      // Only the building of the two bodies belongs to this step. It is closed before op_boolean,
      // and kernel_measures opens another one later for its own work.
      change_step_begin(0);
      Body *blank = c.blank();
      Body *tool = c.tool();
      change_step_end(1, 0);
      OpResult result;
      Body *out = nullptr;
      ASSERT_EQ(op_boolean(&result, blank, tool, operation, &out)->code, 0);
      // An empty result is still expected to be a body, not null. The common part of the disjoint
      // blocks has to arrive here as a body without faces, which kernel_measures then accepts.
      ASSERT_NE(out, nullptr);
      const Measures kernel = kernel_measures(out);
      // A surface moved by at most the deviation changes the volume by about area times deviation.
      // The union of the overlapping blocks has volume 15 and area 42, so it may differ by 0.21.
      // The 1e-6 keeps a margin when the result is empty and the area is zero.
      EXPECT_NEAR(kernel.volume, peer.volume, 1e-6 + peer.area * DEVIATION);
      // The bound is relative for large areas, and the added 1.0 keeps it from vanishing for an
      // empty result. An area of 42 allows 4.3e-5.
      EXPECT_NEAR(kernel.area, peer.area, 1e-6 * (1.0 + peer.area));
      // Counts must match exactly, so the kernel has to divide its faces as the peer does. Fuse
      // leaves coplanar neighbours apart: the two blocks sharing a face give 10 faces, 20 edges
      // and 12 vertices, not the 6, 12 and 8 of a single merged box.
      EXPECT_EQ(kernel.faces, peer.faces);
      EXPECT_EQ(kernel.edges, peer.edges);
      EXPECT_EQ(kernel.vertices, peer.vertices);
    }
}

}  // namespace

#endif
