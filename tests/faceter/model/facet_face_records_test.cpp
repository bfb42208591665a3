#include "faceter/model/facet_face_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/files/binary_model_stream.h"
#include "model/files/model_stream_facade.h"

namespace {

std::string printed(void (*print)(std::FILE *, const void *), const void *record) {
  char *text = nullptr;
  size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  print(out, record);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(FacetUVBox, ClearIsEmptyAndGrowsByPointsAndBoxes) {
  FacetUVBox box;
  box.clear();
  EXPECT_GT(box.u_min, box.u_max);
  EXPECT_GT(box.v_min, box.v_max);
  box.add_point(1.0, -2.0);
  EXPECT_EQ(box.u_min, 1.0);
  EXPECT_EQ(box.u_max, 1.0);
  EXPECT_EQ(box.v_min, -2.0);
  EXPECT_EQ(box.v_max, -2.0);
  box.add_point(-0.5, 3.0);
  FacetUVBox other{0.0, -7.0, 4.0, 0.0};
  box.add_box(other);
  EXPECT_EQ(box.u_min, -0.5);
  EXPECT_EQ(box.u_max, 4.0);
  EXPECT_EQ(box.v_min, -7.0);
  EXPECT_EQ(box.v_max, 3.0);
  FacetUVBox empty;
  empty.clear();
  box.add_box(empty);
  EXPECT_EQ(box.u_max, 4.0) << "an empty box adds nothing";
}

TEST(FacetPointRecords, PrintFormsShowOnlyTheFlaggedFields) {
  auto edge_print = [](std::FILE *out, const void *p) {
    facet_edge_point_print(out, static_cast<const FacetEdgePoint *>(p));
  };
  FacetEdgePoint edge;
  edge.flags = FACET_EDGE_POINT_PARAM | FACET_EDGE_POINT_POSITION;
  edge.t = 0.25;
  edge.position = Point3(1, 2, 3);
  EXPECT_EQ(printed(edge_print, &edge), "edge point flags 5 t 0.25 at 1 2 3 end\n");
  edge.flags = FACET_EDGE_POINT_PARAM;
  EXPECT_EQ(printed(edge_print, &edge), "edge point flags 1 t 0.25 end\n");

  auto boundary_print = [](std::FILE *out, const void *p) {
    facet_boundary_point_print(out, static_cast<const FacetBoundaryPoint *>(p));
  };
  FacetBoundaryPoint point;
  point.flags = FACET_BOUNDARY_POINT_PARAMS | FACET_BOUNDARY_POINT_EDGE_POINT;
  point.u = 0.5;
  point.v = -1.0;
  point.edge_point = &edge;
  const std::string text = printed(boundary_print, &point);
  EXPECT_NE(text.find(" flags 10 uv 0.5 -1 end\nedge point flags 1 t 0.25 end\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("node"), std::string::npos);
}

TEST(FacetPointRecords, WriteFormsCarryTheFlagsThenOnlyTheFlaggedFields) {
  std::FILE *file = std::tmpfile();
  {
    BinaryModelStream stream(file);
    ms_set_current(&stream);
    FacetEdgePoint edge;
    edge.flags = FACET_EDGE_POINT_PARAM | FACET_EDGE_POINT_POSITION;
    edge.t = 0.1;
    edge.position = Point3(1.0 / 3.0, -2, 1e-300);
    facet_edge_point_write(&edge);
    edge.flags = FACET_EDGE_POINT_POSITION;
    facet_edge_point_write(&edge);
    FacetBoundaryPoint point;
    point.flags = FACET_BOUNDARY_POINT_PARAMS | FACET_BOUNDARY_POINT_NODE;
    point.u = 0.7;
    point.v = 2.0 / 7.0;
    facet_boundary_point_write(&point);
    point.flags = FACET_BOUNDARY_POINT_EDGE_POINT;
    facet_boundary_point_write(&point);
    ms_write_int(99);
    ms_seek(0);

    Point3 p;
    EXPECT_EQ(ms_read_int(), 5);
    EXPECT_EQ(ms_read_double(), 0.1);
    ms_read_point(&p);
    EXPECT_EQ(p.x, 1.0 / 3.0);
    EXPECT_EQ(p.z, 1e-300);
    EXPECT_EQ(ms_read_int(), 4);
    ms_read_point(&p);
    EXPECT_EQ(p.y, -2.0);
    EXPECT_EQ(ms_read_int(), 0x12);
    EXPECT_EQ(ms_read_double(), 0.7);
    EXPECT_EQ(ms_read_double(), 2.0 / 7.0);
    EXPECT_EQ(ms_read_int(), 8);
    EXPECT_EQ(ms_read_int(), 99) << "nothing follows the flags of a point without parameters";
    ms_set_current(nullptr);
  }
  std::fclose(file);
}

// A domain of two loop records whose points another ring also holds.
struct DomainFixture {
  FacetFaceDomain *domain = new FacetFaceDomain;
  PtrRing keeper{&k_ptr_ring_boundary_points};

  DomainFixture() {
    const double boxes[2][4] = {{0, 0, 1, 2}, {-1, 0.5, 0.5, 3}};
    for (const auto &b : boxes) {
      FacetLoopRecord *record = new FacetLoopRecord;
      record->kind = 2;
      record->points = new PtrRing(&k_ptr_ring_boundary_points);
      for (int i = 0; i < 2; ++i) {
        FacetBoundaryPoint *point = new FacetBoundaryPoint;
        point->flags = FACET_BOUNDARY_POINT_PARAMS;
        point->u = b[2 * i];
        point->v = b[2 * i + 1];
        record->points->append(point);
        keeper.append(point);
      }
      record->box = FacetUVBox{b[0], b[1], b[2], b[3]};
      domain->append(record);
    }
  }
  ~DomainFixture() { keeper.delete_all(); }
};

TEST(FacetFaceDomain, UVBoxIsTheUnionOfTheLoopRecords) {
  DomainFixture fixture;
  FacetUVBox box;
  facet_domain_uvbox(fixture.domain, &box);
  EXPECT_EQ(box.u_min, -1.0);
  EXPECT_EQ(box.v_min, 0.0);
  EXPECT_EQ(box.u_max, 1.0);
  EXPECT_EQ(box.v_max, 3.0);
  g_facet_domain_release_nodes_only = 1;
  fixture.domain->delete_all();
  g_facet_domain_release_nodes_only = 0;
  delete fixture.domain;
}

// Either flag leaves the points to the ring that owns them: the domain's for a whole domain, the
// per-record one held up by a caller; the per-record flag is back as it was afterwards.
TEST(FacetFaceDomain, DeletingWithNodesOnlyLeavesThePointsToTheirOwner) {
  for (int *flag : {&g_facet_domain_release_nodes_only, &g_facet_release_nodes_flag}) {
    SCOPED_TRACE(flag == &g_facet_release_nodes_flag ? "per record" : "whole domain");
    DomainFixture fixture;
    *flag = 1;
    fixture.domain->delete_all();
    EXPECT_EQ(g_facet_release_nodes_flag, flag == &g_facet_release_nodes_flag ? 1 : 0);
    *flag = 0;
    delete fixture.domain;
    // The keeper still reads and then frees every point: a point freed by the domain would be
    // read after its release here.
    double sum = 0;
    PtrRingNode *node = fixture.keeper.first();
    for (int i = 0; i <= fixture.keeper.count; ++i, node = node->next)
      sum += static_cast<FacetBoundaryPoint *>(node->element)->u;
    EXPECT_EQ(sum, 0.0 + 1.0 - 1.0 + 0.5);
  }
}

TEST(FacetFaceDomain, DeletingOwnedRecordsFreesTheirPoints) {
  FacetFaceDomain *domain = new FacetFaceDomain;
  FacetLoopRecord *record = new FacetLoopRecord;
  record->points = new PtrRing(&k_ptr_ring_boundary_points);
  record->points->append(new FacetBoundaryPoint);
  domain->append(record);
  domain->append(new FacetLoopRecord);  // an empty chain without a ring
  domain->delete_all();                 // a leak checker sees the point left behind otherwise
  EXPECT_EQ(domain->last, nullptr);
  delete domain;
}

}  // namespace
