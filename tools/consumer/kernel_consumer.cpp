// A program built against the installed kernel package: starts the library, prints a message by
// its code, saves a small model through the exported named-file helpers, restores it and checks
// that it came back. Usage: kernel-consumer <work-folder>. Prints every check; exits with 1 when
// one fails.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "model/files/named_file_operations.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"
#include "platform/library_entry.h"
#include "platform/structured_exception.h"
#include "runtime/messages/messages.h"

namespace {

// The message the check prints, as `kernel-cli message 16005` does.
constexpr int SHOWN_MESSAGE_CODE = 16005;
// The corners of the square sheet, in loop order.
constexpr int CORNER_COUNT = 4;
constexpr double CORNERS[CORNER_COUNT][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};

int g_failures = 0;

void check(bool passed, const char *what) {
  std::printf("%s: %s\n", passed ? "ok" : "FAILED", what);
  if (!passed) ++g_failures;
}

// A sheet body of one square face: one region, shell, face and loop, four half-edges, edges and
// vertices, no geometry but the points. Changes to the model need an open step.
Body *square_sheet_build() {
  change_step_begin(0);
  Vertex *vertices[CORNER_COUNT];
  for (int i = 0; i < CORNER_COUNT; ++i) {
    vertices[i] = new Vertex(new PointEntity(CORNERS[i][0], CORNERS[i][1], CORNERS[i][2]));
  }
  HalfEdge *first = nullptr;
  HalfEdge *last = nullptr;
  for (int i = 0; i < CORNER_COUNT; ++i) {
    Vertex *start = vertices[i];
    Vertex *end = vertices[(i + 1) % CORNER_COUNT];
    auto *edge = new Edge(start, end, nullptr, 0);
    start->add_edge(edge);
    end->add_edge(edge);
    last = new HalfEdge(edge, 0, last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  auto *face = new Face(new Loop(first, nullptr), nullptr, nullptr, 0);
  auto *body = new Body(new Region(new Shell(face, nullptr, nullptr), nullptr));
  change_step_end(1, 0);
  return body;
}

// The start vertex of each half-edge of the body's first loop, in ring order; false when the
// body has no loop or its ring is not closed after CORNER_COUNT half-edges.
bool loop_corners(Body *body, Vertex *corners[CORNER_COUNT]) {
  Region *region = body->first_region;
  Shell *shell = region != nullptr ? region->first_shell : nullptr;
  Face *face = shell != nullptr ? shell->first_face() : nullptr;
  Loop *loop = face != nullptr ? face->first_loop : nullptr;
  if (loop == nullptr || loop->first_half_edge == nullptr) return false;
  HalfEdge *half_edge = loop->first_half_edge;
  for (int i = 0; i < CORNER_COUNT; ++i) {
    if (half_edge == nullptr) return false;
    corners[i] = half_edge->start_vertex();
    half_edge = half_edge->next;
  }
  return half_edge == loop->first_half_edge;
}

std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int save(const std::string &path, ModelObject *root) {
  ObjectList roots;
  roots.add(root);
  OpResult result;
  return save_objects_to_named_file(&result, path.c_str(), 1, &roots)->code;
}

void run_checks(const std::string &folder) {
  std::printf("message %d: ", SHOWN_MESSAGE_CODE);
  msg_print("", SHOWN_MESSAGE_CODE, stdout);

  const std::string saved_path = folder + "/square.txt";
  const std::string again_path = folder + "/square_again.txt";
  Body *original = square_sheet_build();
  check(save(saved_path, original) == 0, "the sheet body is saved to a text model file");

  ObjectList restored;
  OpResult result;
  restore_objects_from_named_file(&result, saved_path.c_str(), 1, &restored);
  check(result.code == 0, "the file is restored with code 0");
  check(restored.count() == 1 && topology_is<Body>(restored.get(0)), "it holds one root, a body");
  if (g_failures != 0) return;

  auto *body = static_cast<Body *>(restored.get(0));
  check(body != original, "the restored body is a new object");
  Vertex *corners[CORNER_COUNT];
  const bool closed = loop_corners(body, corners);
  check(closed, "its face has a loop of four half-edges that closes");
  bool same_points = closed;
  for (int i = 0; same_points && i < CORNER_COUNT; ++i) {
    const PointEntity *point = corners[i] != nullptr ? corners[i]->point : nullptr;
    same_points = point != nullptr && point->position.x == CORNERS[i][0] && point->position.y == CORNERS[i][1] &&
                  point->position.z == CORNERS[i][2];
  }
  check(same_points, "the loop's corners are the saved points, in order");
  check(save(again_path, body) == 0 && file_bytes(again_path) == file_bytes(saved_path),
        "saving the restored body gives the same file");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kernel-consumer <work-folder>\n");
    return 2;
  }
  // The library is linked in, so this program attaches it as a host loader would.
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "kernel-consumer: the kernel refused to start\n");
    return 1;
  }
  // An error raised outside an operation frame (building the model) ends the checks with its code.
  try {
    run_checks(argv[1]);
  } catch (const PlatformException &error) {
    std::fprintf(stderr, "kernel-consumer: error %d: ", error.code());
    msg_print("", error.code(), stderr);
    ++g_failures;
  }
  dll_entry(nullptr, ENTRY_PROCESS_DETACH, nullptr);
  std::printf("%s\n", g_failures == 0 ? "all checks passed" : "some checks failed");
  return g_failures == 0 ? 0 : 1;
}
