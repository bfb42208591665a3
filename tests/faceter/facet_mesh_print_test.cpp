/*
 * Checks the text the mesh printer writes and the state it leaves behind. Meshes are built by hand
 * with the fixture's helpers, printed into a memory stream and searched for fragments, so the
 * wording around those fragments is free to change. The printer keeps its index, names and options
 * in globals, which the set-up resets before a test body runs. The last test feeds small linked
 * rings to a checker that reports on stderr.
 */
#include "faceter/facet_mesh_print.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "faceter_fixture.h"

namespace {

// Collects what a print writes.
class Capture {
 public:
  Capture() : stream_(open_memstream(&buffer_, &size_)) {}
  ~Capture() {
    // Close before freeing: until then the stream may still write to the buffer or move it. The
    // buffer itself is left to the caller of open_memstream.
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  FILE *stream() { return stream_; }
  std::string text() {
    // open_memstream brings the buffer pointer and the size up to date at a flush or close, so
    // reading them without this could miss text.
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char *buffer_ = nullptr;
  size_t size_ = 0;
  // Declared last on purpose: members initialize in declaration order, and the null and zero above
  // would otherwise overwrite what open_memstream stored through the two addresses.
  FILE *stream_;
};

class FacetMeshPrintTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    g_fct_print_counter = 0;
    g_fct_print_options = 0;
    fct_print_set_name(nullptr);
    fct_print_set_second_name(nullptr);
  }
  void TearDown() override {
    fct_print_set_object_namer(nullptr);
    FaceterCoreTest::TearDown();
  }
};

TEST_F(FacetMeshPrintTest, SharedVerticesAreListedOnce) {
  FacetLayout *layout = layout_of({0, 1});
  FacetVertex *v[4] = {vertex_at(layout, 0, 0, 0), vertex_at(layout, 1, 0, 0), vertex_at(layout, 0, 1, 0),
                       vertex_at(layout, 1, 1, 0)};
  for (FacetVertex *vertex : v) {
    // The offset table starts at field id 1, so the normal, id 1, is entry 0; the position, id 0,
    // has its own member.
    double *normal = fct_vertex_doubles(vertex, layout->builtin_offsets[0]);
    normal[0] = normal[1] = 0.0;
    normal[2] = 1.0;
  }
  FacetMesh *mesh = build_mesh(layout, {{v[0], v[1], v[2]}, {v[2], v[1], v[3]}});
  v[3]->count = -1;  // counts of any sign are left as they were
  Capture out;
  fct_print_mesh(out.stream(), mesh);
  const std::string text = out.text();
  // Vertices are numbered at first use: the first triangle gives 0 1 2, the second meets 2 and 1
  // again and adds only 3.
  EXPECT_NE(text.find("vertex indices: 0 1 2 2 1 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("positions of 4 vertices"), std::string::npos) << text;
  EXPECT_NE(text.find("fields 2: position, normal"), std::string::npos) << text;
  EXPECT_NE(text.find("(1, 1, 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("<0, 0, 1>"), std::string::npos) << text;
  EXPECT_NE(text.find("vertices per polygon: 3 3"), std::string::npos) << text;
  const int32_t counts[4] = {1, 2, 2, -1};
  for (int i = 0; i < 4; ++i) {
    // Numbering must leave no trace in the vertices: counts and marks read as they did before the
    // print, the negative count included.
    EXPECT_EQ(v[i]->count, counts[i]);
    EXPECT_EQ(v[i]->marks, 0u);
  }
  EXPECT_EQ(g_fct_print_counter, 1);
  fct_mesh_destroy(mesh);
}

TEST_F(FacetMeshPrintTest, EmptyObjectsPrintFixedTextsAndTakeNoIndex) {
  FacetLayout *layout = layout_of({0});
  FacetPolygon *empty = fct_polygon_new(nullptr);
  Capture out;
  fct_print_mesh(out.stream(), nullptr);
  fct_print_polygon(out.stream(), empty, layout);
  fct_print_polygon(out.stream(), nullptr, layout);
  fct_print_mesh_as_polygon(out.stream(), nullptr);
  EXPECT_EQ(out.text(), "mesh: none\npolygon: none\npolygon: none\npolygon: none\n");
  EXPECT_EQ(g_fct_print_counter, 0);
  EXPECT_EQ(fct_print_vertex(out.stream(), layout, nullptr), 0);
  fct_print_mesh(nullptr, nullptr);  // a null stream prints nothing
  fct_polygon_free(empty);
}

TEST_F(FacetMeshPrintTest, PolygonsAndVerticesWithObjectFields) {
  FacetLayout *layout = layout_of({0, 8, 4});
  // Static, so that the namer below can refer to it without a capture.
  static int face = 0;
  fct_print_set_object_namer([](const void *object) { return object == &face ? "Face" : "other"; });
  FacetVertex *v[3] = {vertex_at(layout, 0, 0, 0), vertex_at(layout, 2, 0, 0), vertex_at(layout, 0, 2, 0)};
  for (FacetVertex *vertex : v) {
    void *tag = &face;
    // Copies the pointer value itself into the vertex bytes; the printer hands it to the namer,
    // which answers "Face".
    std::memcpy(fct_vertex_bytes(vertex, layout->builtin_offsets[FACET_FIELD_FACE_TAG - 1]), &tag,
                sizeof tag);
    double *pair = fct_vertex_doubles(vertex, layout->builtin_offsets[FACET_FIELD_PAIR - 1]);
    pair[0] = 0.5;
    pair[1] = 0.25;
  }
  FacetMesh *mesh = build_mesh(layout, {{v[0], v[1], v[2]}});
  fct_print_set_name("run");
  Capture out;
  fct_print_mesh(out.stream(), mesh);
  ASSERT_EQ(fct_print_vertex(out.stream(), layout, v[1]), 1);
  const std::string text = out.text();
  EXPECT_NE(text.find("mesh of one polygon"), std::string::npos) << text;
  EXPECT_NE(text.find("polygon vertices 3 fields 3"), std::string::npos) << text;
  EXPECT_NE(text.find(" Face"), std::string::npos) << text;
  EXPECT_NE(text.find("0.5 0.25"), std::string::npos) << text;
  EXPECT_NE(text.find("mesh[0] run"), std::string::npos) << text;  // the trailer
  EXPECT_NE(text.find("(2, 0, 0)"), std::string::npos) << text;
  EXPECT_EQ(g_fct_print_counter, 1);
  fct_mesh_destroy(mesh);
}

TEST_F(FacetMeshPrintTest, HeavilyUsedVerticesStayUnnumbered) {
  FacetLayout *layout = layout_of({0});
  FacetVertex *v[4] = {vertex_at(layout, 0, 0, 0), vertex_at(layout, 1, 0, 0), vertex_at(layout, 0, 1, 0),
                       vertex_at(layout, 1, 1, 0)};
  FacetMesh *mesh = build_mesh(layout, {{v[0], v[1], v[2]}, {v[2], v[1], v[3]}});
  v[1]->count = 300;
  Capture out;
  fct_print_mesh(out.stream(), mesh);
  const std::string text = out.text();
  // The vertex with count 300 prints as -1 and uses up no number, so the others stay consecutive:
  // 0, 1, 2 for v[0], v[2], v[3].
  EXPECT_NE(text.find("vertex indices: 0 -1 1 1 -1 2\n"), std::string::npos) << text;
  EXPECT_EQ(v[1]->count, 300);
  // Back to the true number of uses, so that destroying the mesh brings the count down to zero.
  v[1]->count = 2;
  fct_mesh_destroy(mesh);
}

TEST_F(FacetMeshPrintTest, GroupsNumberTheirMembers) {
  FacetLayout *layout = layout_of({0});
  FacetVertex *v[3] = {vertex_at(layout, 0, 0, 0), vertex_at(layout, 1, 0, 0), vertex_at(layout, 0, 1, 0)};
  FacetMesh *mesh = build_mesh(layout, {{v[0], v[1], v[2]}});
  g_fct_print_counter = 5;
  fct_print_set_options(FCT_PRINT_GROUPING);
  EXPECT_EQ(g_fct_print_options, FCT_PRINT_GROUPING);
  fct_print_group_begin();
  Capture out;
  fct_print_mesh(out.stream(), mesh);
  // Inside a group the prints are numbered as members 0 and 1, and the group as a whole moves the
  // counter by one, from 5 to 6.
  fct_print_mesh(out.stream(), mesh);
  fct_print_group_end(out.stream());
  const std::string text = out.text();
  EXPECT_NE(text.find("member[0] polygon"), std::string::npos) << text;
  EXPECT_NE(text.find("member[1] polygon"), std::string::npos) << text;
  EXPECT_NE(text.find("index list of 2\n member[0] member[1]\n"), std::string::npos) << text;
  EXPECT_EQ(g_fct_print_counter, 6);
  EXPECT_STREQ(g_fct_print_label, "mesh");
  fct_print_clear_options(FCT_PRINT_GROUPING);
  EXPECT_EQ(g_fct_print_options, 0);
  fct_mesh_destroy(mesh);
}

struct RingNode {
  RingNode *next;
};

// Walks from both nodes must end on broken input. From 3 the path is 3, 1, 2, 0, 1 and so on, so a
// walk that waits to see 3 again would not stop. From 5 the path closes without meeting 0.
TEST(FacetRingCheck, ReportsUnreachableNodesAndStopsOnCorruptRings) {
  struct Case {
    const char *name;
    int from, to;
    const char *report;  // null: nothing printed
  };
  // Nodes 0-2 form a ring; 3 leads into it; 4 ends a chain; 5 loops on itself.
  RingNode n[6];
  n[0].next = &n[1];
  n[1].next = &n[2];
  n[2].next = &n[0];
  n[3].next = &n[1];
  n[4].next = nullptr;
  n[5].next = &n[5];
  const Case cases[] = {
      {"b follows a", 0, 1, nullptr},
      {"b further round", 0, 2, nullptr},
      {"b off the ring", 0, 3, "reaches the first"},
      {"b on its own loop", 0, 5, "ring closes"},
      {"chain end", 4, 0, "chain ends"},
      {"a loop that never returns to a", 3, 4, "second node's chain ends"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    fct_ring_check_print(&n[c.from], &n[c.to]);
    const std::string text = testing::internal::GetCapturedStderr();
    if (c.report == nullptr) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find(c.report), std::string::npos) << text;
    }
  }
}

}  // namespace
