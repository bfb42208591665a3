// The kernel's main job from a host's side: start the library, sweep a block, a cylinder and a
// torus, drill the block with the cylinder and cut a groove round the hole with the torus, then
// print its faces and measure it exactly, save it in each encoding and restore each file with
// kernel-cli list, facet it and check the mesh against the closed forms.
// Usage: kernel-example [<work-folder> [<kernel-cli>]]: by default a new folder under /tmp, and
// the kernel-cli beside this program. Prints each step; exits with 1 at the first that fails.

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "kernel/kernel.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The block [0, 10] x [0, 10] x [0, 4], drilled through by a cylinder of radius 1.5 on its
// vertical centre line; the torus about that line, centred half a unit above the block's top
// with radii 3 and 1, cuts a groove of a tube segment round the hole.
constexpr double BLOCK_SIDE = 10.0;
constexpr double BLOCK_HEIGHT = 4.0;
constexpr double CENTRE = BLOCK_SIDE / 2;
constexpr double HOLE_RADIUS = 1.5;
constexpr double HOLE_OVERSHOOT = 1.0;  // the cylinder passes the block at both ends
constexpr double TORUS_MAJOR = 3.0;
constexpr double TORUS_MINOR = 1.0;
// The torus's centre above the block's top. Lifted so that no edge of the torus (the outer
// equator its profile circle starts on) lies in the top: the boolean refuses that case today
// (4017, a face given two fates).
constexpr double TORUS_LIFT = 0.5;

// The faceter's model deviation, and the accuracy asked of the area.
constexpr double MODEL_DEVIATION = 0.01;
constexpr double AREA_ACCURACY = 1e-10;
// Faceter output mode: triangles.
constexpr int FACET_OUTPUT_TRIANGLES = 1;
// The exact area is held to this relative error.
constexpr double AREA_TOLERANCE = 1e-8;
// Faces of the result: the block's four sides and bottom, the top split by the groove in two,
// the hole's wall and the groove.
constexpr int EXPECTED_FACES = 9;
// The face walk stops here, so that a ring that does not close cannot hold it.
constexpr int FACE_LIMIT = 1000;
// The longest line of kernel-cli's listing this reads whole.
constexpr int LIST_LINE_SIZE = 512;

// The groove is the segment of the torus's tube cut off by the block's top, a distance d below
// the tube's centre: its section has area r^2 acos(d/r) - d sqrt(r^2 - d^2) and arc length
// 2 r acos(d/r), both centred on the major radius, so Pappus gives the volume and the area it
// adds; the mouth it opens in the top is the annulus between R -/+ sqrt(r^2 - d^2).
struct ClosedForms {
  double volume;
  double area;
};

ClosedForms closed_forms() {
  const double r = TORUS_MINOR, d = TORUS_LIFT, R = TORUS_MAJOR;
  const double half_chord = std::sqrt(r * r - d * d);
  const double angle = std::acos(d / r);
  const double groove_section = r * r * angle - d * half_chord;
  const double groove_volume = 2 * PI * R * groove_section;
  const double groove_area = 2 * PI * R * 2 * r * angle;
  const double mouth = PI * ((R + half_chord) * (R + half_chord) - (R - half_chord) * (R - half_chord));
  const double hole_section = PI * HOLE_RADIUS * HOLE_RADIUS;

  const double block_volume = BLOCK_SIDE * BLOCK_SIDE * BLOCK_HEIGHT;
  const double block_area = 2 * BLOCK_SIDE * BLOCK_SIDE + 4 * BLOCK_SIDE * BLOCK_HEIGHT;
  return {block_volume - hole_section * BLOCK_HEIGHT - groove_volume,
          block_area - 2 * hole_section + 2 * PI * HOLE_RADIUS * BLOCK_HEIGHT - mouth + groove_area};
}

// A step failed: its message by code when it has one, and the exit status.
[[noreturn]] void fail(const char *what, int code = 0) {
  std::fprintf(stderr, "kernel-example: %s failed", what);
  if (code != 0) {
    std::fprintf(stderr, " with code %d: ", code);
    msg_print("", code, stderr);
  } else {
    std::fprintf(stderr, "\n");
  }
  std::exit(1);
}

// The building steps raise below any operation frame: the step is rolled back and the error
// reported with its code.
template <class Build>
void in_step(const char *what, Build build) {
  change_step_begin(0);
  try {
    build();
  } catch (const PlatformException &error) {
    change_step_end(0, 1);
    fail(what, error.code());
  }
  change_step_end(1, 0);
}

// A one-face sheet on the closed planar wire body, its face towards +z (the other side covered
// too), extruded from z = base by height.
Body *extrude(const char *what, Body *wire_body, double base, double height) {
  Face *face = nullptr;
  in_step(what, [&] {
    const Point3 root(0, 0, base);
    const Vector3 up(0, 0, 1), down(0, 0, -1);
    const PlaneDef top(&root, &up), bottom(&root, &down);
    ObjectList faces;
    sheet_from_wire_loops(wire_body, &top, &faces);
    if (faces.count() == 1) face = static_cast<Face *>(faces.get(0));
    cover_free_boundaries(wire_body, &bottom, &faces);
  });
  // The sweep moves the face towards +z along the path, the other side staying as the base.
  if (face == nullptr) fail(what);
  const Vector3 path(0, 0, height);
  if (sweep_along_vector(face->first_loop->first_half_edge, 0, &path, nullptr, 0, 0) != 1)
    fail(what, sweep_last_error());
  return wire_body;
}

Body *block() {
  const Point3 corners[4] = {{0, 0, 0}, {BLOCK_SIDE, 0, 0}, {BLOCK_SIDE, BLOCK_SIDE, 0}, {0, BLOCK_SIDE, 0}};
  Body *rectangle = nullptr;
  in_step("the block's outline", [&] {
    PointEntity *points[4];
    CurveEntity *lines[4];
    for (int i = 0; i < 4; ++i) {
      const Point3 &a = corners[i], &b = corners[(i + 1) % 4];
      const UnitVector3 along(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
      points[i] = new PointEntity(a);
      lines[i] = new LineCurve(&a, &along);
    }
    rectangle = make_wire_body(nullptr, 1, 4, points, lines);
  });
  return extrude("the block", rectangle, 0, BLOCK_HEIGHT);
}

// The circle of radius r about centre in the plane of the normal, as a closed wire of one edge
// starting at centre + r radial.
Body *circle(const char *what, const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial, double r) {
  Body *wire = nullptr;
  in_step(what, [&] {
    const Vector3 major(r * radial.x, r * radial.y, r * radial.z);
    const Point3 start(centre.x + major.x, centre.y + major.y, centre.z + major.z);
    PointEntity *points[] = {new PointEntity(start)};
    // The last argument is the ratio of the axes, 1 for a circle.
    CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &major, 1.0)};
    wire = make_wire_body(nullptr, 1, 1, points, curves);
  });
  return wire;
}

Body *cylinder() {
  const double base = -HOLE_OVERSHOOT;
  Body *wire = circle("the cylinder's circle", {CENTRE, CENTRE, base}, g_z_axis, Vector3(1, 0, 0), HOLE_RADIUS);
  return extrude("the cylinder", wire, base, BLOCK_HEIGHT + 2 * HOLE_OVERSHOOT);
}

Body *torus() {
  const Point3 centre(CENTRE, CENTRE, BLOCK_HEIGHT + TORUS_LIFT);
  Body *wire = circle("the torus's circle", {centre.x + TORUS_MAJOR, centre.y, centre.z}, g_y_axis,
                      Vector3(1, 0, 0), TORUS_MINOR);
  const Vector3 axis(0, 0, 1);
  const double turn = 2 * PI;
  const int exact = 0;  // segments per turn: 0 revolves exactly
  if (sweep_about_axis(wire->first_wire->first_half_edge, &centre, &axis, &turn, &exact, nullptr, 0, 0) != 1)
    fail("the torus", sweep_last_error());
  return wire;
}

// The blank less the tool; the tool is consumed.
Body *subtract(const char *what, Body *blank, Body *tool) {
  OpResult result;
  Body *out = nullptr;
  if (op_boolean(&result, blank, tool, BOOLEAN_SUBTRACTION, &out)->code != 0) fail(what, result.code);
  if (out == nullptr) fail(what);
  return out;
}

// Each face in shell order with its surface's class and area; the sum of the areas.
double print_faces(Body *body, int *count) {
  double total = 0.0;
  *count = 0;
  in_step("the faces' areas", [&] {
    for (Region *region = body->first_region; region != nullptr; region = region->next)
      for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next)
        for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
          if (*count == FACE_LIMIT) fail("walking the faces: more than the part can have");
          AreaMoments moments;
          double error = 0.0;
          face_area_properties(&moments, face, AREA_ACCURACY, &error, nullptr, nullptr, nullptr);
          ++*count;
          total += moments.area();
          std::printf("  face %d: %-12s area %14.10f\n", *count,
                      face->surface != nullptr ? face->surface->type_name() : "(no surface)", moments.area());
        }
  });
  return total;
}

double exact_area(Body *body) {
  double area = 0.0;
  in_step("the area", [&] {
    AreaMoments moments;
    double error = 0.0;
    area_properties(&moments, body, AREA_ACCURACY, &error);
    area = moments.area();
  });
  return area;
}

// What the mesh says: triangles, the volume it encloses (divergence theorem over the triangles)
// and whether it is closed and consistently oriented (each edge, by vertex position, used once
// each way).
struct MeshMeasures {
  int polygons = 0;
  int triangles = 0;
  double volume = 0.0;
  int bad_edges = 0;
};

template <class Ref>
void free_ref(Ref *ref) {
  void *record = ref;
  lib_free_faceter_record(&record);
}

// The walks are bounded by the counts the mesh gives, so a corrupt list ends them.
MeshMeasures measure(const MeshHandle *mesh) {
  using Position = std::array<double, 3>;
  MeshMeasures m;
  std::map<std::pair<Position, Position>, int> directed;
  const int polygon_count = MeshHandle::polygon_count(mesh);
  PolygonRef *polygon = MeshHandle::first_polygon(mesh);
  for (; polygon != nullptr && m.polygons < polygon_count; ++m.polygons) {
    const int corners = PolygonRef::vertex_count(polygon);
    Point3 ring[3];
    int read = 0;
    VertexRef *vertex = PolygonRef::first_vertex(polygon);
    for (; vertex != nullptr && read < corners; ++read) {
      if (read < 3 && VertexRef::position(vertex, &ring[read]) != 1) fail("reading the mesh");
      VertexRef *next = VertexRef::next(vertex);
      free_ref(vertex);
      vertex = next;
    }
    if (vertex != nullptr || read != corners) fail("the mesh: a polygon's vertex list is not its count");
    if (corners == 3) {
      ++m.triangles;
      // Each triangle with the origin spans a signed tetrahedron of a sixth of a b x c.
      const Vector3 a(ring[0].x, ring[0].y, ring[0].z), b(ring[1].x, ring[1].y, ring[1].z),
          c(ring[2].x, ring[2].y, ring[2].z);
      Vector3 b_cross_c;
      m.volume += vec3_dot(a, vec3_cross(b_cross_c, b, c)) / 6.0;
      for (int i = 0; i < 3; ++i) {
        const Point3 &from = ring[i], &to = ring[(i + 1) % 3];
        ++directed[{{from.x, from.y, from.z}, {to.x, to.y, to.z}}];
      }
    }
    PolygonRef *next = PolygonRef::next(polygon);
    free_ref(polygon);
    polygon = next;
  }
  if (polygon != nullptr) fail("the mesh: its polygon list is longer than its count");
  for (const auto &[edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) ++m.bad_edges;
  }
  return m;
}

MeshMeasures facet(Body *body) {
  // Starting and stopping the faceter change the model (its built-in settings): each in a step.
  in_step("starting the faceter", [] {
    if (facet_init() != 1) fail("starting the faceter");
  });
  FacetSettings *settings = nullptr;
  MeshHandle *mesh = nullptr;
  in_step("faceting", [&] {
    if (facet_settings_create(&settings) != 1 ||
        facet_settings_set(settings, 0, 0, MODEL_DEVIATION, 0, 0, 0, 0, 0, FACET_OUTPUT_TRIANGLES) != 1 ||
        facet_set_body_settings(body, settings, 0) != 1 || facet_body(body) != 1 ||
        facet_body_mesh(body, &mesh, 1) != 1 || mesh == nullptr)
      fail("faceting");
  });
  const MeshMeasures measures = measure(mesh);
  lib_free_mesh_handle(&mesh);
  in_step("discarding the facets", [&] {
    facet_discard_body(body);
    settings->lose();
  });
  in_step("stopping the faceter", [] {
    if (facet_term() != 1) fail("stopping the faceter");
  });
  return measures;
}

void save(Body *body, const std::string &path, const char *encoding) {
  const bool text = std::string(encoding) == "text";
  if (!text && host_set_named_option("save_untagged_binary", std::string(encoding) == "binary" ? 1 : 0) == 0)
    fail("choosing the binary encoding");
  ObjectList roots;
  roots.add(body);
  OpResult result;
  const int code = save_objects_to_named_file(&result, path.c_str(), text ? 1 : 0, &roots)->code;
  if (code != 0) fail(("saving " + path).c_str(), code == 1 ? 0 : code);
  std::printf("saved %s (%s)\n", path.c_str(), encoding);
}

// Runs kernel-cli list on the file (no shell between, so that any path is taken as it is) and
// checks its listing: one object restored, the body, with the part's faces. Prints the first line
// and, with summary, the listing's summary.
void list(const std::string &cli, const std::string &path, int faces, bool summary) {
  std::printf("$ kernel-cli list %s\n", path.c_str());
  std::fflush(stdout);
  int ends[2];
  if (pipe(ends) != 0) fail("running kernel-cli");
  const pid_t child = fork();
  if (child < 0) fail("running kernel-cli");
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    // kernel-cli finds the library from the path it is called by.
    execl(cli.c_str(), cli.c_str(), "list", path.c_str(), static_cast<char *>(nullptr));
    std::perror(cli.c_str());
    _exit(127);
  }
  close(ends[1]);
  FILE *listing = fdopen(ends[0], "r");
  if (listing == nullptr) fail("reading kernel-cli's listing");
  const std::string restored = path + ": 1 objects restored";
  const std::string face_line = std::to_string(faces) + " face objects";
  bool in_summary = false, one_root = false, all_faces = false;
  char line[LIST_LINE_SIZE];
  while (std::fgets(line, sizeof line, listing) != nullptr) {
    const std::string text = line;
    if (text.rfind(restored, 0) == 0) {
      one_root = true;
      std::fputs(line, stdout);
    }
    if (text.rfind("==== SUMMARY ====", 0) == 0) in_summary = true;
    if (!in_summary) continue;
    if (summary) std::fputs(line, stdout);
    if (text.rfind(face_line, 0) == 0) all_faces = true;
  }
  std::fclose(listing);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("kernel-cli list");
  if (!one_root || !all_faces) fail("the listing: not one body of the part's faces");
}

// The folder of this program's own file, wherever it was called from.
std::string own_folder() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) fail("finding this program's folder");
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

void run(const std::string &folder, const std::string &cli) {
  const ClosedForms exact = closed_forms();
  Body *drilled = subtract("drilling the block", block(), cylinder());
  Body *part = subtract("cutting the groove", drilled, torus());
  if (body_is_solid(part) != 1) fail("the result is not a closed solid:");

  std::printf("the block drilled by a cylinder and cut by a torus:\n");
  int faces = 0;
  const double face_sum = print_faces(part, &faces);
  if (faces != EXPECTED_FACES) fail("the face count");

  const double area = exact_area(part);
  std::printf("area: %.10f (closed form %.10f)\n", area, exact.area);
  if (!(std::fabs(area - exact.area) <= AREA_TOLERANCE * exact.area)) fail("the area check");
  if (!(std::fabs(face_sum - area) <= AREA_TOLERANCE * area)) fail("the faces' areas: their sum is not the area");

  // Saved before faceting, so that the files hold the part alone, not its faceting attributes.
  const std::string stem = folder + "/part";
  const char *encodings[][2] = {{".txt", "text"}, {".bin", "binary"}, {".tagged", "tagged"}};
  for (const auto &[suffix, encoding] : encodings) save(part, stem + suffix, encoding);
  // Each file restores to the part; the last listing is shown.
  for (const auto &[suffix, encoding] : encodings)
    list(cli, stem + suffix, faces, std::string(encoding) == "tagged");

  // Faceting to a model deviation moves each point of the surface by at most that much, so the
  // volume moves by at most area times the deviation.
  const MeshMeasures mesh = facet(part);
  const double bound = area * MODEL_DEVIATION;
  std::printf("mesh: %d triangles, volume %.6f (closed form %.6f, bound %.3f), %s\n", mesh.triangles,
              mesh.volume, exact.volume, bound, mesh.bad_edges == 0 ? "closed" : "NOT closed");
  if (mesh.triangles == 0 || mesh.triangles != mesh.polygons) fail("the mesh: not all triangles");
  if (mesh.bad_edges != 0) fail("the mesh: not closed");
  if (!(std::fabs(mesh.volume - exact.volume) <= bound)) fail("the mesh volume check");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: kernel-example [<work-folder> [<kernel-cli>]]\n");
    return 2;
  }
  std::string folder;
  if (argc >= 2) {
    folder = argv[1];
  } else {
    char pattern[] = "/tmp/kernel-example-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::fprintf(stderr, "kernel-example: cannot make a work folder\n");
      return 1;
    }
    folder = pattern;
  }
  // The library is linked in, so this program attaches it as a host loader would.
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "kernel-example: the kernel refused to start\n");
    return 1;
  }
  run(folder, argc == 3 ? std::string(argv[2]) : own_folder() + "/kernel-cli");
  dll_entry(nullptr, ENTRY_PROCESS_DETACH, nullptr);
  std::printf("all checks passed\n");
  return 0;
}
