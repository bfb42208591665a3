// Booleans of swept solids against their closed forms: for union, intersection and the blank less
// the tool, the volume of the faceted result (its error within area x deviation and at least
// halving as the deviation is quartered), the area, the face, shell and region counts, every
// result a solid (the half-edges round each edge alternating in sense, its mesh closed and
// consistently oriented) with V - E + F - (L - F) = 2 (S - G), and inclusion-exclusion between
// the three results of one pair; every planar face's triangles cover it once over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "faceter/facet_pool.h"
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/topology_box.h"
#include "curveint/containment/point_containment.h"
#include "operations/boolean/boolean_operation.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/mesh_volume_check.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/planar_face_checks.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace body_mesh_measures;
using namespace mesh_volume_check;
namespace bodies = boolean_test_bodies;
using topology_construction::count_body;

constexpr double PI = M_PI;

class BooleanSolidsTest : public BooleanSolidsFixture {};

// What one result should be; an empty result has no regions.
struct Expected {
  bool empty;
  double volume, area;
  int faces, shells, regions, genus;
};
constexpr Expected EMPTY = {true, 0, 0, 0, 0, 0, 0};

struct Case {
  const char *name;
  std::function<Body *()> blank, tool;
  double blank_volume, tool_volume;
  double size;  // the deviations tried are fractions of it
  Expected results[3];  // union, intersection, subtraction
  // The mesh closed by exact position as well as by vertex identity once merged; off where the
  // faceter places a closed edge's end and its vertex a rounding apart on the two faces.
  bool closed_by_position = true;
};

Expected solid(double volume, double area, int faces, int shells = 1, int regions = 1, int genus = 0) {
  return {false, volume, area, faces, shells, regions, genus};
}

Body *drafted_cone() { return bodies::drafted_frustum(); }

// The rectangle [1, 2] x [0, 3] of the xz-plane revolved about the z axis.
Body *ring() { return swept_test_bodies::revolved(swept_test_bodies::rectangle_wire(), 2.0 * PI).body; }

// A name made at run time, kept for the whole run as the table's names are.
const char *strdup_for_cases(const char *name) {
  static std::vector<std::string> names;
  names.reserve(64);
  return names.emplace_back(name).c_str();
}

std::vector<Case> cases() {
  const double torus_volume = 6.0 * PI * PI, torus_area = 12.0 * PI * PI;
  // Unit circles 0.5 apart: each sees the other's centre line under the half angle, and the lens
  // they share has this area.
  const double half_angle = std::acos(0.25), lens = 2 * half_angle - 0.25 * std::sqrt(3.75);
  // The unit circle drafted by -0.3 over a height of 2: a truncated cone.
  const double top = 1.0 - 2.0 * std::tan(0.3);
  const double cone_volume = PI * 2.0 / 3.0 * (1.0 + top + top * top);
  const double cone_area = PI * (1.0 + top * top + (1.0 + top) * std::hypot(2.0, 1.0 - top));
  std::vector<Case> all = {
      {"overlapping blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({1, 1, 1}, {3, 3, 3}); }, 8, 8, 1,
       {solid(15, 42, 12), solid(1, 6, 6), solid(7, 24, 9)}},
      {"blocks sharing a face", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({2, 0, 0}, {4, 2, 2}); }, 8, 8, 1,
       // The coplanar faces either side of the shared face stay apart.
       {solid(16, 40, 10), EMPTY, solid(8, 24, 6)}},
      {"disjoint blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({5, 0, 0}, {7, 2, 2}); }, 8, 8, 1,
       {solid(16, 48, 12, 2, 2), EMPTY, solid(8, 24, 6)}},
      {"block inside a block", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}); }, 8, 1, 1,
       {solid(8, 24, 6), solid(1, 6, 6), solid(7, 30, 12, 2)}},
      {"equal blocks", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::block({0, 0, 0}, {2, 2, 2}); }, 8, 8, 1,
       {solid(8, 24, 6), solid(8, 24, 6), EMPTY}},
      {"a cylinder through a block", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(2, 2, 1, -1, 3); }, 32, 4 * PI, 1,
       {solid(32 + 2 * PI, 64 + 4 * PI, 10), solid(2 * PI, 6 * PI, 3), solid(32 - 2 * PI, 64 + 2 * PI, 7, 1, 1, 1)}},
      {"a wide cylinder through a cube", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::cylinder(5, 5, 3, -1, 11); }, 1000, 108 * PI, 1,
       {solid(1000 + 18 * PI, 600 + 12 * PI, 10), solid(90 * PI, 78 * PI, 3),
        solid(1000 - 90 * PI, 600 + 42 * PI, 7, 1, 1, 1)}},
      {"torus inside a block", [] { return bodies::block({0, 0, 0}, {10, 10, 10}); },
       [] { return bodies::torus({5, 5, 5}, 3, 1); }, 1000, torus_volume, 1,
       {solid(1000, 600, 6), solid(torus_volume, torus_area, 1, 1, 1, 1),
        solid(1000 - torus_volume, 600 + torus_area, 7, 2, 1, 1)}},
      // Curved faces on one surface, in whole or in part: the cylinder's closed edges lie on the
      // other's faces.
      {"a cylinder and its copy", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, 2 * PI, 2 * PI, 1,
       {solid(2 * PI, 6 * PI, 3), solid(2 * PI, 6 * PI, 3), EMPTY}},
      {"equal cylinders side by side with coplanar caps", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0.5, 0, 1, 0, 2); }, 2 * PI, 2 * PI, 1,
       {solid(2 * (2 * PI - lens), 2 * (2 * PI - lens) + 4 * (2 * PI - 2 * half_angle), 9),
        solid(2 * lens, 2 * lens + 8 * half_angle, 5), solid(2 * (PI - lens), 2 * (PI - lens) + 4 * PI, 4)},
       false},
      {"concentric cylinders with coplanar caps", [] { return bodies::cylinder(0, 0, 1.5, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, 4.5 * PI, 2 * PI, 1,
       {solid(4.5 * PI, 10.5 * PI, 5), solid(2 * PI, 6 * PI, 3), solid(2.5 * PI, 12.5 * PI, 4, 1, 1, 1)}},
      {"coaxial cylinders overlapping along the axis", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 1, 3); }, 2 * PI, 2 * PI, 1,
       {solid(3 * PI, 8 * PI, 5), solid(PI, 4 * PI, 3), solid(PI, 4 * PI, 3)}},
      {"a cylinder's copy shifted by 1e-3 along the axis", [] { return bodies::cylinder(0, 0, 1, 0, 2); },
       [] { return bodies::cylinder(0, 0, 1, 1e-3, 2 + 1e-3); }, 2 * PI, 2 * PI, 1,
       {solid(2.001 * PI, 2 * PI * 3.001, 5), solid(1.999 * PI, 2 * PI * 2.999, 3),
        solid(0.001 * PI, 2 * PI * 1.001, 3)}},
      {"a cone and its copy", [] { return drafted_cone(); }, [] { return drafted_cone(); }, cone_volume, cone_volume, 1,
       {solid(cone_volume, cone_area, 3), solid(cone_volume, cone_area, 3), EMPTY}},
      {"a torus and its copy", [] { return bodies::torus({0, 0, 0}, 3, 1); },
       [] { return bodies::torus({0, 0, 0}, 3, 1); }, torus_volume, torus_volume, 1,
       {solid(torus_volume, torus_area, 1, 1, 1, 1), solid(torus_volume, torus_area, 1, 1, 1, 1), EMPTY}},
      // The ring's hole and the core share their cylinder the opposite way.
      {"a ring and the core of its hole", [] { return ring(); }, [] { return bodies::cylinder(0, 0, 1, 0, 3); }, 9 * PI,
       3 * PI, 1, {solid(12 * PI, 20 * PI, 5), EMPTY, solid(9 * PI, 24 * PI, 4, 1, 1, 1)}},
      {"a ring and a short core stopping its hole", [] { return ring(); },
       [] { return bodies::cylinder(0, 0, 1, 0.5, 2.5); }, 9 * PI, 2 * PI, 1,
       {solid(11 * PI, 22 * PI, 7), EMPTY, solid(9 * PI, 24 * PI, 6, 1, 1, 1)}},
      // A cylinder's cap inside a block's face: a boss standing on a plate, a blind hole; a torus
      // groove centred on a plane face.
      {"a boss on a plate", [] { return bodies::block({-2, -2, -1}, {2, 2, 0}); },
       [] { return bodies::cylinder(0, 0, 1, 0, 2); }, 16, 2 * PI, 1,
       {solid(16 + 2 * PI, 48 + 4 * PI, 8), EMPTY, solid(16, 48, 7)}},
      {"a blind hole in a plate", [] { return bodies::block({-2, -2, -1}, {2, 2, 0}); },
       [] { return bodies::cylinder(0, 0, 1, -0.5, 0); }, 16, 0.5 * PI, 1,
       {solid(16, 48, 7), solid(0.5 * PI, 3 * PI, 3), solid(16 - 0.5 * PI, 48 + PI, 8)}},
      {"a torus groove centred on a plane face", [] { return bodies::block({-4, -4, -2}, {4, 4, 0}); },
       [] { return bodies::torus({0, 0, 0}, 2, 0.5); }, 128, PI * PI, 1,
       {solid(128 + PI * PI / 2, 192 - 4 * PI + 2 * PI * PI, 8), solid(PI * PI / 2, 2 * PI * PI + 4 * PI, 2, 1, 1, 1),
        solid(128 - PI * PI / 2, 192 - 4 * PI + 2 * PI * PI, 8)},
       false},
      // A cylinder moved in from touching the block's face x = 0 by more than the resolution: the
      // face stays whole. (Touching, the subtraction's hole meets the face along a line: the peer
      // test holds that case.)
      {"a cylinder 1e-7 inside a block face", [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
       [] { return bodies::cylinder(1 + 1e-7, 2, 1, -1, 3); }, 32, 4 * PI, 1,
       {solid(32 + 2 * PI, 64 + 4 * PI, 10), solid(2 * PI, 6 * PI, 3), solid(32 - 2 * PI, 64 + 2 * PI, 7, 1, 1, 1)}},
      // Far from the origin the coordinates resolve less than the resolution.
      {"overlapping blocks at scale 1e8", [] { return bodies::block({0, 0, 0}, {2e8, 2e8, 2e8}); },
       [] { return bodies::block({1e8, 1e8, 1e8}, {3e8, 3e8, 3e8}); }, 8e24, 8e24, 1e8,
       {solid(15e24, 42e16, 12), solid(1e24, 6e16, 6), solid(7e24, 24e16, 9)}},
      {"overlapping blocks offset by 1e9", [] { return bodies::block({1e9, 0, 0}, {1e9 + 2, 2, 2}); },
       [] { return bodies::block({1e9 + 1, 1, 1}, {1e9 + 3, 3, 3}); }, 8, 8, 1,
       {solid(15, 42, 12), solid(1, 6, 6), solid(7, 24, 9)}},
  };
  // A cylinder beside the block's face x = 4, inside, where it would touch the face along its own
  // seam: its axis at x = 3 - d, moved in, or out by h = -d so that the face cuts a sliver of
  // height h off it, whose closed forms follow. (Touching, exactly or within the resolution, the
  // subtraction's hole meets the face along a line: the peer test holds those cases.)
  for (const double d : {1e-7, -1e-7, 1e-5, -1e-5}) {
    const double h = std::fmax(0.0, -d);
    const double half_angle = std::acos(1 - h), chord = 2 * std::sqrt(2 * h - h * h);
    const double segment = half_angle - (1 - h) * std::sqrt(2 * h - h * h);  // of the unit disc
    // The cylinder's area inside the block and the block's inside the cylinder.
    const double cylinder_in = 4 * PI - 4 * half_angle, block_in = 2 * (PI - segment) + 2 * chord;
    const double common_volume = 2 * (PI - segment), cylinder_volume = 4 * PI, cylinder_area = 10 * PI;
    const bool crossing = h > g_resolution;
    char name[80];
    std::snprintf(name, sizeof name, "a cylinder by a block face from inside, along its seam, %g off", d);
    all.push_back({strdup_for_cases(name), [] { return bodies::block({0, 0, 0}, {4, 4, 2}); },
                   [d] { return bodies::cylinder(3 - d, 2, 1, -1, 3); }, 32, cylinder_volume, 1,
                   {solid(32 + cylinder_volume - common_volume, cylinder_area - cylinder_in + 64 - block_in,
                          10),
                    solid(common_volume, cylinder_in + block_in, crossing ? 4 : 3),
                    solid(32 - common_volume, 64 - block_in + cylinder_in, crossing ? 8 : 7, 1, 1,
                          crossing ? 0 : 1)},
                   // The sliver's faces are meshed apart across their narrow width.
                   !crossing});
  }
  // Crossing, coincident and touching cases again at a small and a large scale k: lengths times k,
  // areas times k^2, volumes times k^3.
  for (const double k : {1e-4, 1e4}) {
    const bool small = k < 1.0;
    const double k2 = k * k, k3 = k2 * k;
    // The small meshes are made no finer than 2e-6: below a few hundred resolutions the
    // faceter's meshes of curved faces part along their edges.
    const double size = small ? 4 * k : k;
    const std::vector<Case> scaled = {
        {small ? "overlapping blocks at scale 1e-4" : "overlapping blocks at scale 1e4",
         [=] { return bodies::block({0, 0, 0}, {2 * k, 2 * k, 2 * k}); },
         [=] { return bodies::block({k, k, k}, {3 * k, 3 * k, 3 * k}); }, 8 * k3, 8 * k3, size,
         {solid(15 * k3, 42 * k2, 12), solid(k3, 6 * k2, 6), solid(7 * k3, 24 * k2, 9)}},
        {small ? "a cylinder through a block at scale 1e-4" : "a cylinder through a block at scale 1e4",
         [=] { return bodies::block({0, 0, 0}, {4 * k, 4 * k, 2 * k}); },
         [=] { return bodies::cylinder(2 * k, 2 * k, k, -k, 3 * k); }, 32 * k3, 4 * PI * k3, size,
         {solid((32 + 2 * PI) * k3, (64 + 4 * PI) * k2, 10), solid(2 * PI * k3, 6 * PI * k2, 3),
          solid((32 - 2 * PI) * k3, (64 + 2 * PI) * k2, 7, 1, 1, 1)}},
        {small ? "equal cylinders side by side at scale 1e-4" : "equal cylinders side by side at scale 1e4",
         [=] { return bodies::cylinder(0, 0, k, 0, 2 * k); }, [=] { return bodies::cylinder(0.5 * k, 0, k, 0, 2 * k); },
         2 * PI * k3, 2 * PI * k3, size,
         {solid(2 * (2 * PI - lens) * k3, (2 * (2 * PI - lens) + 4 * (2 * PI - 2 * half_angle)) * k2, 9),
          solid(2 * lens * k3, (2 * lens + 8 * half_angle) * k2, 5),
          solid(2 * (PI - lens) * k3, (2 * (PI - lens) + 4 * PI) * k2, 4)},
         false},
        {small ? "torus inside a block at scale 1e-4" : "torus inside a block at scale 1e4",
         [=] { return bodies::block({0, 0, 0}, {10 * k, 10 * k, 10 * k}); },
         [=] { return bodies::torus({5 * k, 5 * k, 5 * k}, 3 * k, k); }, 1000 * k3, torus_volume * k3, size,
         {solid(1000 * k3, 600 * k2, 6), solid(torus_volume * k3, torus_area * k2, 1, 1, 1, 1),
          solid((1000 - torus_volume) * k3, (600 + torus_area) * k2, 7, 2, 1, 1)}},
        {small ? "a boss on a plate at scale 1e-4" : "a boss on a plate at scale 1e4",
         [=] { return bodies::block({-2 * k, -2 * k, -k}, {2 * k, 2 * k, 0}); },
         [=] { return bodies::cylinder(0, 0, k, 0, 2 * k); }, 16 * k3, 2 * PI * k3, size,
         {solid((16 + 2 * PI) * k3, (48 + 4 * PI) * k2, 8), EMPTY, solid(16 * k3, 48 * k2, 7)}},
        {small ? "a torus groove at scale 1e-4" : "a torus groove at scale 1e4",
         [=] { return bodies::block({-4 * k, -4 * k, -2 * k}, {4 * k, 4 * k, 0}); },
         [=] { return bodies::torus({0, 0, 0}, 2 * k, 0.5 * k); }, 128 * k3, PI * PI * k3, size,
         {solid((128 + PI * PI / 2) * k3, (192 - 4 * PI + 2 * PI * PI) * k2, 8),
          solid(PI * PI / 2 * k3, (2 * PI * PI + 4 * PI) * k2, 2, 1, 1, 1),
          solid((128 - PI * PI / 2) * k3, (192 - 4 * PI + 2 * PI * PI) * k2, 8)},
         false},
    };
    all.insert(all.end(), scaled.begin(), scaled.end());
  }
  return all;
}

// Point contacts: the faces touch at one point, at a block's corners or inside two spheres' faces,
// exactly, within the resolution and beyond it, where the thin pieces are answered exactly; the
// exact contacts again at scales 1e-4 and 1e4 (lengths times k).
std::vector<Case> point_contact_cases() {
  std::vector<Case> contacts;
  for (const double k : {1.0, 1e-4, 1e4}) {
    const double k2 = k * k, k3 = k2 * k;
    // The small meshes are made no finer than 2e-6, as in the solid table.
    const double size = k < 1.0 ? 4 * k : k;
    char name[96];
    // Spheres touching at a point, from outside and from inside: the contact leaves no trace, so
    // the touching pair unites into two solids and the cavity touches the outer shell.
    std::snprintf(name, sizeof name, "spheres touching from outside at scale %g", k);
    contacts.push_back({strdup_for_cases(name), [k] { return bodies::sphere({0, 0, 0}, k); },
                        [k] { return bodies::sphere({2 * k, 0, 0}, k); }, 4 * PI / 3 * k3, 4 * PI / 3 * k3, size,
                        {solid(8 * PI / 3 * k3, 8 * PI * k2, 2, 2, 2), EMPTY, solid(4 * PI / 3 * k3, 4 * PI * k2, 1)}});
    std::snprintf(name, sizeof name, "a sphere touching a sphere from inside at scale %g", k);
    contacts.push_back({strdup_for_cases(name), [k] { return bodies::sphere({0, 0, 0}, k); },
                        [k] { return bodies::sphere({0.5 * k, 0, 0}, 0.5 * k); }, 4 * PI / 3 * k3, PI / 6 * k3, size,
                        {solid(4 * PI / 3 * k3, 4 * PI * k2, 1), solid(PI / 6 * k3, PI * k2, 1),
                         solid((4 * PI / 3 - PI / 6) * k3, 5 * PI * k2, 2, 2)}});
    // A unit sphere about an axis tilted in the yz-plane through the block's corners (+-1, 0, 0),
    // where it touches the faces x = +-1: the block from x = -1 - d to 1 + d, the contact exact,
    // within the resolution (1e-9) and beyond it (the block wider, or narrower so that the faces
    // cut caps of height -d off the sphere). The sphere takes the quarter ball y, z >= 0 out of
    // the block, less the two caps.
    const std::vector<double> offsets = k == 1.0 ? std::vector<double>{0.0, 1e-9, -1e-9, 1e-7, -1e-7, 1e-5, -1e-5}
                                                 : std::vector<double>{0.0};
    for (const double d : offsets) {
      const double h = std::fmax(0.0, -d);
      const double segment = std::acos(1 - h) - (1 - h) * std::sqrt(2 * h - h * h);  // of the unit disc
      const double cap_volume = PI * h * h * (3 - h) / 3;
      const double width = 2 + 2 * d, block_volume = 4 * width, block_area = 8 * width + 8;
      const double common_volume = PI / 3 - cap_volume / 2;
      // The sphere's area within the block, and the block's within the sphere: two half discs less
      // their segments and the caps' two quarter discs.
      const double sphere_in = PI - PI * h, block_in = PI - 2 * segment + PI * (2 * h - h * h) / 2;
      // Within the resolution the faces touch: the caps' quarter discs are faces only beyond it.
      const int common_faces = h > g_resolution ? 5 : 3;
      std::snprintf(name, sizeof name, "a sphere touching a block's faces at two corners, %g off, at scale %g", d, k);
      const double s = std::sqrt(0.5);
      contacts.push_back(
          {strdup_for_cases(name), [d, k] { return bodies::block({(-1 - d) * k, 0, 0}, {(1 + d) * k, 2 * k, 2 * k}); },
           [s, k] { return bodies::sphere({0, 0, 0}, k, Vector3(0, s, s), Vector3(0, s, -s)); }, block_volume * k3,
           4 * PI / 3 * k3, size,
           {solid((block_volume + 4 * PI / 3 - common_volume) * k3, (4 * PI - sphere_in + block_area - block_in) * k2, 7),
            solid(common_volume * k3, (sphere_in + block_in) * k2, common_faces),
            solid((block_volume - common_volume) * k3, (block_area - block_in + sphere_in) * k2, 7)},
           false});
    }
  }
  return contacts;
}

using area_in_step::area_of;

// The volume of the faces' meshes, not merged, at a deviation of fraction x size: within area x
// deviation of exact. For results whose merged mesh the faceter does not close yet (a sphere's
// faces cut across its parameter lines).
MeshVolume unmerged_mesh_volume(Body *body, double size, double exact, double area) {
  const double deviation = 0.005 * size;
  change_step_begin(0);
  FacetSettings *settings = triangles(deviation);
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  EXPECT_EQ(facet_body(body), 1);
  MeshHandle *mesh = nullptr;
  EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
  const MeshVolume measured{volume_of(mesh), area * deviation};
  EXPECT_NEAR(measured.volume, exact, measured.bound);
  MeshHandle::discard(mesh);
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return measured;
}

// The volume of the faces' meshes, not merged, as above where the faceter makes them; where it
// does not, refused with the triangulation's code, never a mesh short of the body reported made.
MeshVolume unmerged_mesh_volume_or_refused(Body *body, double size, double exact, double area) {
  const double deviation = 0.005 * size;
  change_step_begin(0);
  FacetSettings *settings = triangles(deviation);
  EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
  MeshVolume measured{};
  if (facet_body(body) == 1) {
    MeshHandle *mesh = nullptr;
    EXPECT_EQ(facet_body_mesh(body, &mesh, 0), 1);
    measured = MeshVolume{volume_of(mesh), area * deviation};
    EXPECT_NEAR(measured.volume, exact, measured.bound);
    MeshHandle::discard(mesh);
  } else {
    EXPECT_EQ(facet_last_error(), MSG_FACET_TRIANGULATION_FAILED);
  }
  facet_discard_body(body);
  settings->lose();
  change_step_end(1, 0);
  return measured;
}

// How a result's mesh is checked: in full, merged mesh included, by its faces' meshes alone, by
// those where made (the faceter refusing a face it cannot mesh), or not at all.
enum class MeshCheck { FULL, FACES_ONLY, FACES_OR_REFUSED, NONE };

// The result against its expectation; the measured volume, or 0 for an empty result.
MeshVolume check_result(Body *result, const Expected &expected, double size, bool closed_by_position,
                        MeshCheck mesh_check = MeshCheck::FULL) {
  if (result == nullptr) {
    ADD_FAILURE() << "no result body";
    return {};
  }
  const topology_construction::BodyCounts c = count_body(result);
  if (expected.empty) {
    EXPECT_EQ(result->first_region, nullptr);
    EXPECT_EQ(c.faces, 0);
    return {};
  }
  EXPECT_EQ(body_is_solid(result), 1) << "closed shells, each edge used once each way";
  EXPECT_EQ(c.faces, expected.faces);
  EXPECT_EQ(c.shells, expected.shells);
  EXPECT_EQ(c.regions, expected.regions);
  const long long euler = static_cast<long long>(c.vertices.size()) - static_cast<long long>(c.edges.size()) +
                          c.faces - (static_cast<long long>(c.loop_list.size()) - c.faces);
  EXPECT_EQ(euler, 2 * (c.shells - expected.genus));
  EXPECT_NEAR(area_of(result), expected.area, 1e-8 * expected.area);
  const MeshVolume measured =
      mesh_check == MeshCheck::NONE ? MeshVolume{}
      : mesh_check == MeshCheck::FACES_OR_REFUSED
          ? unmerged_mesh_volume_or_refused(result, size, expected.volume, expected.area)
      : mesh_check == MeshCheck::FULL
          ? mesh_volume(result, size, expected.volume, expected.area, 2 * (c.shells - expected.genus),
                        closed_by_position)
          : unmerged_mesh_volume(result, size, expected.volume, expected.area);
  // The result is a body every later boolean takes: intersected with a block round it, it stays.
  change_step_begin(0);
  Box3 extent;
  body_box(&extent, result, nullptr);
  Body *round = bodies::block({extent.x.low - size, extent.y.low - size, extent.z.low - size},
                              {extent.x.high + size, extent.y.high + size, extent.z.high + size});
  change_step_end(1, 0);
  OpResult op;
  Body *further = nullptr;
  EXPECT_EQ(op_boolean(&op, result, round, BOOLEAN_INTERSECTION, &further)->code, 0) << "a further boolean";
  if (further != nullptr) {
    EXPECT_EQ(body_is_solid(further), 1) << "a further boolean";
    EXPECT_EQ(count_body(further).faces, expected.faces) << "a further boolean";
    EXPECT_NEAR(area_of(further), expected.area, 1e-8 * expected.area) << "a further boolean";
  }
  return measured;
}

// The case's union, intersection and subtraction, each checked against its expectation, and the
// three mesh volumes against inclusion-exclusion within the bounds of the meshes measured (the
// inputs' volumes are closed forms).
void check_operations_and_inclusion_exclusion(const Case &c, MeshCheck mesh_check) {
  const int operations[3] = {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION};
  MeshVolume volumes[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(operations[i]);
    change_step_begin(0);
    Body *blank = c.blank();
    Body *tool = c.tool();
    change_step_end(1, 0);
    OpResult op;
    Body *result = nullptr;
    ASSERT_EQ(op_boolean(&op, blank, tool, operations[i], &result)->code, 0);
    volumes[i] = check_result(result, c.results[i], c.size, c.closed_by_position, mesh_check);
  }
  const double slack = volumes[0].bound + volumes[1].bound + volumes[2].bound;
  EXPECT_NEAR(volumes[0].volume, c.blank_volume + c.tool_volume - volumes[1].volume, slack);
  EXPECT_NEAR(volumes[2].volume, c.blank_volume - volumes[1].volume, slack);
}

TEST_F(BooleanSolidsTest, EachCaseMeetsItsClosedFormsAndInclusionExclusion) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    check_operations_and_inclusion_exclusion(c, MeshCheck::FULL);
  }
}

// Point contacts are answered as contacts, and beyond the resolution the thin pieces exactly: each
// result a solid with its closed-form area and counts and its faces' meshes' volume, fed to a
// further boolean, and the three results of a pair obeying inclusion-exclusion. (The merged meshes
// of these sphere pieces do not close yet.)
TEST_F(BooleanSolidsTest, PointContactsMeetTheirClosedFormsAndInclusionExclusion) {
  for (const Case &c : point_contact_cases()) {
    SCOPED_TRACE(c.name);
    check_operations_and_inclusion_exclusion(c, MeshCheck::FACES_ONLY);
  }
}

// Solids touching along an edge or a line unite into one shell in one region whose edge there has
// two faces each way, and solids touching at a corner into one whose vertex there joins two fans
// of faces: a solid that the next boolean takes. Its further results are checked in full.
TEST_F(BooleanSolidsTest, SolidsTouchingAlongAnEdgeOrAtACornerUniteIntoASolidTheNextBooleanTakes) {
  struct TouchCase {
    const char *name;
    std::function<Body *()> blank, tool, further_tool;
    double union_area;
    int further_operation;
    Expected further;
  };
  const TouchCase touch_cases[] = {
      // The bridge over the shared edge overlaps both blocks.
      {"two blocks sharing one edge", [] { return bodies::block({0, 0, 0}, {1, 1, 1}); },
       [] { return bodies::block({1, 1, 0}, {2, 2, 1}); }, [] { return bodies::block({0.5, 0.5, 0}, {1.5, 1.5, 1}); },
       12, BOOLEAN_UNION, solid(2.5, 13, 24)},
      // Corner to corner the blocks share their vertex there; the cube over it bridges them.
      {"two blocks touching at a corner", [] { return bodies::block({0, 0, 0}, {1, 1, 1}); },
       [] { return bodies::block({1, 1, 1}, {2, 2, 2}); },
       [] { return bodies::block({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}); }, 12, BOOLEAN_UNION, solid(2.75, 15, 18)},
      // The block beyond the face the cylinder lies against takes the cylinder whole.
      {"a cylinder lying against a block face", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::cylinder(3, 1, 1, 0.5, 1.5); }, [] { return bodies::block({2, -1, 0}, {5, 3, 2}); },
       24 + 4 * PI, BOOLEAN_UNION, solid(32, 68, 12)},
      {"a cylinder lying against a block face, taken off", [] { return bodies::block({0, 0, 0}, {2, 2, 2}); },
       [] { return bodies::cylinder(3, 1, 1, 0.5, 1.5); }, [] { return bodies::block({2, -1, 0}, {5, 3, 2}); },
       24 + 4 * PI, BOOLEAN_SUBTRACTION, solid(8, 24, 6)},
  };
  for (const TouchCase &c : touch_cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *blank = c.blank();
    Body *tool = c.tool();
    change_step_end(1, 0);
    OpResult op;
    Body *united = nullptr;
    ASSERT_EQ(op_boolean(&op, blank, tool, BOOLEAN_UNION, &united)->code, 0);
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(body_is_solid(united), 1);
    const topology_construction::BodyCounts counts = count_body(united);
    EXPECT_EQ(counts.shells, 1);
    EXPECT_EQ(counts.regions, 1);
    EXPECT_NEAR(area_of(united), c.union_area, 1e-8 * c.union_area);

    change_step_begin(0);
    Body *further_tool = c.further_tool();
    change_step_end(1, 0);
    Body *further = nullptr;
    ASSERT_EQ(op_boolean(&op, united, further_tool, c.further_operation, &further)->code, 0);
    check_result(further, c.further, 1, true);
  }
}

// Where no closed form gives the results, their volumes still obey inclusion-exclusion with the
// inputs' closed forms: a cylinder running along a torus's tube leaves it across the torus's outer
// seam, at heights where the cylinder's own seam crosses it 0.2 and 1e-5 away; a cylinder as wide
// as the tube, 0.2 above its spine's tangent or beside the tube, taken as the blank (its imprint
// once lost a loop it was still reading, and the boolean crashed).
TEST_F(BooleanSolidsTest, ACylinderAlongATorusTubeObeysInclusionExclusion) {
  const double torus_volume = 6.0 * PI * PI;
  const double deviation = 0.005;
  struct TubeCase {
    double y, height, radius;
    bool cylinder_first;
  };
  const TubeCase tube_cases[] = {
      {3, 0.2, 0.5, false}, {3, 1e-5, 0.5, false}, {3, 0.2, 1, true}, {1.5, 0.2, 1, true}};
  for (const TubeCase &c : tube_cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " height " << c.height << " radius " << c.radius);
    const double cylinder_volume = 10 * PI * c.radius * c.radius;
    double volumes[3] = {0, 0, 0}, bounds[3] = {0, 0, 0};
    const int operations[3] = {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(operations[i]);
      change_step_begin(0);
      Body *torus = bodies::torus({0, 0, 0}, 3, 1);
      Body *cylinder = bodies::cylinder_along_x(c.y, c.height, c.radius, -5, 5);
      change_step_end(1, 0);
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ((c.cylinder_first ? op_boolean(&op, cylinder, torus, operations[i], &result)
                                  : op_boolean(&op, torus, cylinder, operations[i], &result))
                    ->code,
                0);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(body_is_solid(result), 1);
      const double area = area_of(result);
      change_step_begin(0);
      FacetSettings *settings = triangles(deviation);
      EXPECT_EQ(facet_set_body_settings(result, settings, 0), 1);
      EXPECT_EQ(facet_body(result), 1);
      // The faces' meshes, not merged: along the edges these pieces of the torus meet at, the
      // faceter's merged mesh does not close yet.
      MeshHandle *mesh = nullptr;
      EXPECT_EQ(facet_body_mesh(result, &mesh, 0), 1);
      volumes[i] = volume_of(mesh);
      bounds[i] = area * deviation;
      MeshHandle::discard(mesh);
      facet_discard_body(result);
      settings->lose();
      change_step_end(1, 0);
    }
    const double blank_volume = c.cylinder_first ? cylinder_volume : torus_volume;
    const double slack = bounds[0] + bounds[1] + bounds[2];
    EXPECT_GT(volumes[1], slack) << "the cylinder leaves the tube: they share a volume";
    EXPECT_NEAR(volumes[0] + volumes[1], torus_volume + cylinder_volume, slack);
    EXPECT_NEAR(volumes[2] + volumes[1], blank_volume, slack);
  }
}

// A unit sphere (revolved from a half circle) taking the octant from a block's corner: the merged
// mesh is closed by vertex identity with V - E + F = 2, its volume within area x deviation of
// 8 - pi / 6, and the block's three planar faces with their quarter-circle arcs are covered once.
TEST_F(BooleanSolidsTest, ABlockLessASphereAtItsCornerGathersIntoAClosedMesh) {
  struct SphereCase {
    const char *name;
    Point3 lo, hi;
    int operation;
    double volume, area;
  };
  const SphereCase cases[] = {
      {"corner", {0, 0, 0}, {2, 2, 2}, BOOLEAN_SUBTRACTION, 8.0 - PI / 6.0, 24.0 - 0.75 * PI + 0.5 * PI},
  };
  for (const SphereCase &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *blank = bodies::block(c.lo, c.hi);
    Body *tool = swept_test_bodies::revolved(swept_test_bodies::half_circle_wire(), 2.0 * PI).body;
    change_step_end(1, 0);
    OpResult op;
    Body *result = nullptr;
    ASSERT_EQ(op_boolean(&op, blank, tool, c.operation, &result)->code, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(area_of(result), c.area, 1e-8 * c.area);
    for (double deviation : {0.01, 0.001}) {
      SCOPED_TRACE(deviation);
      change_step_begin(0);
      FacetSettings *settings = triangles(deviation);
      EXPECT_EQ(facet_set_body_settings(result, settings, 0), 1);
      EXPECT_EQ(facet_discard_body(result), 1);
      EXPECT_EQ(facet_body(result), 1);
      planar_face_checks::expect_planar_faces_covered(result, deviation);
      MeshHandle *merged = nullptr;
      EXPECT_EQ(facet_body_mesh(result, &merged, 1), 1);
      const Topology t = topology_of(merged, false);
      EXPECT_EQ(t.bad_edges, 0);
      EXPECT_EQ(t.border_edges, 0);
      EXPECT_EQ(t.euler(), 2);
      EXPECT_NEAR(volume_of(merged), c.volume, c.area * deviation);
      MeshHandle::discard(merged);
      facet_discard_body(result);
      settings->lose();
      change_step_end(1, 0);
    }
  }
}

// Far from the origin, where the coordinates resolve less than the resolution: a cylinder through
// a block at scale 1e8 and offset by 1e9, each result a solid with its closed-form area and counts,
// and fed to a further boolean (the block of the blank's far corner taken off), whose area follows.
// Volumes are left to the mesh table: the meshes of curved faces this far out are not closed.
TEST_F(BooleanSolidsTest, FarFromTheOriginACylinderThroughABlockMeetsItsClosedForms) {
  struct FarCase {
    const char *name;
    double scale, offset;
  };
  const FarCase far_cases[] = {{"scale 1e8", 1e8, 0.0}, {"offset 1e9", 1.0, 1e9}};
  const int operations[3] = {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION};
  for (const FarCase &c : far_cases) {
    const double s = c.scale, o = c.offset, s2 = s * s;
    // The block [0, 4] x [0, 4] x [0, 2] and the cylinder of radius 1 about x = y = 2 from z = -1
    // to 3, scaled and then moved along x.
    const Expected results[3] = {solid(0, (64 + 4 * PI) * s2, 10), solid(0, 6 * PI * s2, 3),
                                 solid(0, (64 + 2 * PI) * s2, 7, 1, 1, 1)};
    // The corner block [3.5, 4] x [3.5, 4] x [1.5, 2] lies off the cylinder inside the block: taking
    // it off the union or the subtraction leaves the area; off the intersection it takes nothing.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << c.name << " operation " << operations[i]);
      change_step_begin(0);
      Body *blank = bodies::block({o, 0, 0}, {o + 4 * s, 4 * s, 2 * s});
      Body *tool = bodies::cylinder(o + 2 * s, 2 * s, s, -s, 3 * s);
      change_step_end(1, 0);
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ(op_boolean(&op, blank, tool, operations[i], &result)->code, 0);
      ASSERT_NE(result, nullptr);
      const Expected &expected = results[i];
      const topology_construction::BodyCounts counts = count_body(result);
      EXPECT_EQ(body_is_solid(result), 1);
      EXPECT_EQ(counts.faces, expected.faces);
      EXPECT_EQ(counts.shells, expected.shells);
      EXPECT_NEAR(area_of(result), expected.area, 1e-8 * expected.area);

      change_step_begin(0);
      Body *corner = bodies::block({o + 3.5 * s, 3.5 * s, 1.5 * s}, {o + 4 * s, 4 * s, 2 * s});
      change_step_end(1, 0);
      Body *further = nullptr;
      ASSERT_EQ(op_boolean(&op, result, corner, BOOLEAN_SUBTRACTION, &further)->code, 0);
      ASSERT_NE(further, nullptr);
      if (operations[i] == BOOLEAN_INTERSECTION) {
        EXPECT_EQ(body_is_solid(further), 1);
        EXPECT_NEAR(area_of(further), expected.area, 1e-8 * expected.area);
      } else {
        EXPECT_EQ(body_is_solid(further), 1);
        EXPECT_EQ(count_body(further).faces, expected.faces + 3);
        EXPECT_NEAR(area_of(further), expected.area, 1e-8 * expected.area);
      }
    }
  }
}

// A half-space through the axis of a revolved solid, its plane at an angle off the solid's seam
// plane: the cut curve's two halves meet at the poles, where the face's loop passes the seam.
// Each of the four operations halves the solid exactly.
TEST_F(BooleanSolidsTest, AHalfSpaceThroughTheAxisOfARevolvedSolidHalvesIt) {
  struct Revolved {
    const char *name;
    std::function<Body *(double)> make;  // the solid with its seam at the azimuth given
    double volume, area, section;        // the section: the area of the cut through the axis
    int half_faces, seam_half_faces;     // faces of the halves off and on the seam, flat cut included
    MeshCheck mesh_check;
  };
  const Revolved solids[] = {
      {"sphere",
       [](double a) { return bodies::sphere({0, 0, 0}, 1, Vector3(0, 0, 1), Vector3(std::cos(a), std::sin(a), 0)); },
       4 * PI / 3, 4 * PI, PI, 2, 3, MeshCheck::FACES_ONLY},
      {"cone",
       [](double a) {
         return bodies::revolved_polygon({{0, 0, 0}, {std::cos(a), std::sin(a), 0}, {0, 0, 2}}, {0, 0, 0},
                                         Vector3(0, 0, 1));
       },
       // Off the seam plane by 45 and 90 degrees the faceter's meshes of the cone side pieces
       // left out part of them (up to 0.45 of the volume) and were reported made.
       2 * PI / 3, PI + PI * std::sqrt(5.0), 2, 3, 5, MeshCheck::FACES_OR_REFUSED},
  };
  // The block on x >= 0 that holds every solid's half there; the seam's angle off its plane.
  const double block_volume = 2 * 4 * 6, block_area = 2 * (2 * 4 + 2 * 6 + 4 * 6);
  const double angles[] = {10, 45, 90, 170};
  for (const Revolved &r : solids) {
    for (const double degrees : angles) {
      char name[120];
      std::snprintf(name, sizeof name, "%s, seam %g degrees off the cut", r.name, degrees);
      SCOPED_TRACE(name);
      // The cut plane is x = 0; the seam at the angle off it, on the block's side.
      const double a = PI / 2 - degrees * PI / 180;
      // The half holding the seam keeps it as an edge: each face the cut and the seam cross is two.
      const Expected on_seam = solid(r.volume / 2, r.area / 2 + r.section, r.seam_half_faces);
      const Expected off_seam = solid(r.volume / 2, r.area / 2 + r.section, r.half_faces);
      const Expected remains =
          solid(block_volume - r.volume / 2, block_area - r.section + r.area / 2, 6 + r.seam_half_faces - 1);
      const Expected joined =
          solid(block_volume + r.volume / 2, block_area - r.section + r.area / 2, 6 + r.half_faces - 1);
      struct Operation {
        bool solid_first;
        int operation;
        Expected expected;
      };
      const Operation operations[] = {{true, BOOLEAN_UNION, joined},
                                      {true, BOOLEAN_INTERSECTION, on_seam},
                                      {true, BOOLEAN_SUBTRACTION, off_seam},
                                      {false, BOOLEAN_SUBTRACTION, remains}};
      for (const Operation &o : operations) {
        SCOPED_TRACE(o.operation);
        SCOPED_TRACE(o.solid_first ? "solid first" : "block first");
        change_step_begin(0);
        Body *revolved = r.make(a);
        Body *block = bodies::block({0, -2, -2}, {2, 2, 4});
        change_step_end(1, 0);
        OpResult op;
        Body *result = nullptr;
        Body *blank = o.solid_first ? revolved : block;
        Body *tool = o.solid_first ? block : revolved;
        ASSERT_EQ(op_boolean(&op, blank, tool, o.operation, &result)->code, 0);
        check_result(result, o.expected, 4, false, r.mesh_check);
      }
    }
  }
}

// A cylinder along x inside the block [0, 4] x [0, 4] x [0, 3], touching one of its faces along a
// line from inside, and a vertical cylinder touching two faces of [0, 4] x [0, 4] x [0, 2]: the
// contact exact, within the resolution (1e-9) and beyond it, moved in or across the faces so that
// each cuts a sliver of height h off the cylinder. Where the boolean cannot answer it refuses with
// a code of its own category and leaves both inputs as they were; where it answers, the result is
// a solid with the closed-form area and volume that a further boolean takes. None is ever
// answered wrong with code 0.
TEST_F(BooleanSolidsTest, CylindersTouchingBlockFacesFromInsideAreAnsweredRightOrRefused) {
  struct TouchingCase {
    const char *name;
    Point3 block_high;
    std::function<Body *(double, double)> tool;  // moved by d away from its contacts, lengths times k
    double block_volume, block_area, tool_volume, tool_area;
    double length;  // of the cylinder inside the block
    int contacts;   // faces touched
    int caps_inside = 0;  // the cylinder's end caps inside the block; the others lie beyond its faces
  };
  const TouchingCase touching_cases[] = {
      {"along x, against the top face", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x(2 * k, (2 - d) * k, k, -k, 5 * k); }, 48, 80,
       6 * PI, 14 * PI, 4, 1},
      {"along x, against the bottom face", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x(2 * k, (1 + d) * k, k, -k, 5 * k); }, 48, 80,
       6 * PI, 14 * PI, 4, 1},
      {"along x, against the face y = 0", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x((1 + d) * k, 1.5 * k, k, -k, 5 * k); }, 48, 80,
       6 * PI, 14 * PI, 4, 1},
      {"along x, against the face y = 4 along its seam", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x((3 - d) * k, 1.5 * k, k, -k, 5 * k); }, 48, 80,
       6 * PI, 14 * PI, 4, 1},
      // One cap inside the block, the other beyond its face x = 4 or x = 0, or both inside.
      {"along x, against the top face, from x = 1 to 5", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x(2 * k, (2 - d) * k, k, k, 5 * k); }, 48, 80,
       4 * PI, 10 * PI, 3, 1, 1},
      {"along x, against the bottom face, from x = -1 to 3", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x(2 * k, (1 + d) * k, k, -k, 3 * k); }, 48, 80,
       4 * PI, 10 * PI, 3, 1, 1},
      {"along x, against the top face, from x = 1 to 3", {4, 4, 3},
       [](double d, double k) { return bodies::cylinder_along_x(2 * k, (2 - d) * k, k, k, 3 * k); }, 48, 80,
       2 * PI, 6 * PI, 2, 1, 2},
      {"upright, against the faces x = 0 and y = 0", {4, 4, 2},
       [](double d, double k) { return bodies::cylinder((1 + d) * k, (1 + d) * k, k, -k, 3 * k); }, 32, 64, 4 * PI,
       10 * PI, 2, 2},
  };
  const int operations[3] = {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION};
  struct Placement {
    double d, k;
  };
  // The offsets at unit size, the exact contact again at scales 1e-4 and 1e4 (areas times k^2,
  // volumes times k^3).
  const Placement placements[] = {{0, 1},     {1e-9, 1},  {-1e-9, 1}, {1e-7, 1}, {-1e-7, 1},
                                  {1e-5, 1},  {-1e-5, 1}, {0, 1e-4},  {0, 1e4}};
  for (const TouchingCase &c : touching_cases)
    for (const auto [d, k] : placements) {
      const double k2 = k * k, k3 = k2 * k;
      // Each face crossed cuts off a segment of the unit disc, of this half angle and chord; within
      // the resolution the faces touch.
      const double h = -d * k > g_resolution ? -d : 0.0, n = c.contacts;
      const double half_angle = std::acos(1 - h), chord = 2 * std::sqrt(2 * h - h * h);
      const double segment = half_angle - (1 - h) * std::sqrt(2 * h - h * h);
      const double common_volume = c.length * (PI - n * segment);
      // The cylinder's area inside the block, and the block's inside the cylinder.
      const double cylinder_in = c.length * (2 * PI - 2 * n * half_angle) + c.caps_inside * (PI - n * segment);
      const double block_in = (2 - c.caps_inside) * (PI - n * segment) + n * c.length * chord;
      const double volumes[3] = {(c.block_volume + c.tool_volume - common_volume) * k3, common_volume * k3,
                                 (c.block_volume - common_volume) * k3};
      const double areas[3] = {(c.block_area - block_in + c.tool_area - cylinder_in) * k2,
                               (cylinder_in + block_in) * k2, (c.block_area - block_in + cylinder_in) * k2};
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << d << " off at scale " << k << ", operation "
                                        << operations[i]);
        change_step_begin(0);
        Body *blank = bodies::block({0, 0, 0}, {c.block_high.x * k, c.block_high.y * k, c.block_high.z * k});
        Body *tool = c.tool(d, k);
        change_step_end(1, 0);
        OpResult op;
        Body *result = nullptr;
        const int code = op_boolean(&op, blank, tool, operations[i], &result)->code;
        // Beyond the resolution the contact is a crossing or a gap, which every operation answers.
        if (std::fabs(d) * k > g_resolution) {
          EXPECT_EQ(code, 0);
        }
        if (code != 0) {
          EXPECT_TRUE((code > 4000 && code < 5000) || code == MSG_TOPOLOGY_RING_BROKEN) << code;
          // The failed step is rolled back when the next one begins.
          change_step_begin(0);
          EXPECT_EQ(body_is_solid(blank), 1);
          EXPECT_EQ(body_is_solid(tool), 1);
          change_step_end(1, 0);
          EXPECT_NEAR(area_of(blank), c.block_area * k2, 1e-8 * c.block_area * k2);
          EXPECT_NEAR(area_of(tool), c.tool_area * k2, 1e-8 * c.tool_area * k2);
          continue;
        }
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(body_is_solid(result), 1);
        EXPECT_NEAR(area_of(result), areas[i], 1e-8 * areas[i]);
        // The small meshes are made no finer than 2e-6, as in the solid table.
        unmerged_mesh_volume(result, k < 1 ? 4 * k : k, volumes[i], areas[i]);
        change_step_begin(0);
        Body *round = bodies::block({-2 * k, -2 * k, -2 * k}, {6 * k, 6 * k, 6 * k});
        change_step_end(1, 0);
        Body *further = nullptr;
        ASSERT_EQ(op_boolean(&op, result, round, BOOLEAN_INTERSECTION, &further)->code, 0) << "a further boolean";
        EXPECT_EQ(body_is_solid(further), 1) << "a further boolean";
        EXPECT_NEAR(area_of(further), areas[i], 1e-8 * areas[i]) << "a further boolean";
      }
    }
}

}  // namespace
