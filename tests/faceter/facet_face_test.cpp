#include "faceter/facet_face.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "faceter/facet_edge_sample.h"
#include "faceter/facet_tessellate.h"
#include "faceter/facet_view.h"
#include "faceter_fixture.h"

namespace {

constexpr double k_pi = std::numbers::pi;

// Callback surfaces of the harness. Each knows its point, partials and an implicit distance
// with its gradient direction, so that vertices and normals are checked independently.
struct Surface {
  int kind;  // 0 plane, 1 cylinder, 2 sphere, 3 torus, 4 bicubic patch
  double a, b;
  double z[4][4];  // control heights of the patch over [0, 3] x [0, 3]

  void eval(double u, double v, double *p, double *pu, double *pv) const {
    switch (kind) {
      case 0:
        p[0] = u, p[1] = v, p[2] = 0;
        pu[0] = 1, pu[1] = 0, pu[2] = 0;
        pv[0] = 0, pv[1] = 1, pv[2] = 0;
        return;
      case 1:
        p[0] = a * std::cos(u), p[1] = a * std::sin(u), p[2] = v;
        pu[0] = -a * std::sin(u), pu[1] = a * std::cos(u), pu[2] = 0;
        pv[0] = 0, pv[1] = 0, pv[2] = 1;
        return;
      case 2:
        p[0] = a * std::cos(v) * std::cos(u), p[1] = a * std::cos(v) * std::sin(u), p[2] = a * std::sin(v);
        pu[0] = -a * std::cos(v) * std::sin(u), pu[1] = a * std::cos(v) * std::cos(u), pu[2] = 0;
        pv[0] = -a * std::sin(v) * std::cos(u), pv[1] = -a * std::sin(v) * std::sin(u), pv[2] = a * std::cos(v);
        return;
      case 3: {
        const double w = a + b * std::cos(v);
        p[0] = w * std::cos(u), p[1] = w * std::sin(u), p[2] = b * std::sin(v);
        pu[0] = -w * std::sin(u), pu[1] = w * std::cos(u), pu[2] = 0;
        pv[0] = -b * std::sin(v) * std::cos(u), pv[1] = -b * std::sin(v) * std::sin(u), pv[2] = b * std::cos(v);
        return;
      }
      default: {
        double h, hu, hv;
        patch(u, v, &h, &hu, &hv);
        p[0] = u, p[1] = v, p[2] = h;
        pu[0] = 1, pu[1] = 0, pu[2] = hu;
        pv[0] = 0, pv[1] = 1, pv[2] = hv;
      }
    }
  }

  // Bernstein form over [0, 3]: x and y are linear in u and v, the height bicubic.
  void patch(double u, double v, double *h, double *hu, double *hv) const {
    const double s = u / 3.0, t = v / 3.0;
    double bs[4], bt[4], ds[4], dt[4];
    bernstein(s, bs, ds);
    bernstein(t, bt, dt);
    *h = *hu = *hv = 0.0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        *h += z[i][j] * bs[i] * bt[j];
        *hu += z[i][j] * ds[i] * bt[j] / 3.0;
        *hv += z[i][j] * bs[i] * dt[j] / 3.0;
      }
  }

  static void bernstein(double s, double b[4], double d[4]) {
    const double r = 1.0 - s;
    b[0] = r * r * r, b[1] = 3 * s * r * r, b[2] = 3 * s * s * r, b[3] = s * s * s;
    d[0] = -3 * r * r, d[1] = 3 * r * r - 6 * s * r, d[2] = 6 * s * r - 3 * s * s, d[3] = 3 * s * s;
  }

  // Distance of a point from the surface (vertical for the patch, which is a graph in x and y).
  double distance(const double *p) const {
    switch (kind) {
      case 0:
        return std::fabs(p[2]);
      case 1:
        return std::fabs(std::hypot(p[0], p[1]) - a);
      case 2:
        return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - a);
      case 3:
        return std::fabs(std::hypot(std::hypot(p[0], p[1]) - a, p[2]) - b);
      default: {
        double h, hu, hv;
        patch(p[0], p[1], &h, &hu, &hv);
        return std::fabs(p[2] - h);
      }
    }
  }

  // Outward unit normal at a surface point (pu x pv orientation).
  void normal_at(const double *p, double *n) const {
    switch (kind) {
      case 0:
        n[0] = 0, n[1] = 0, n[2] = 1;
        return;
      case 1: {
        const double r = std::hypot(p[0], p[1]);
        n[0] = p[0] / r, n[1] = p[1] / r, n[2] = 0;
        return;
      }
      case 2: {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int k = 0; k < 3; ++k) n[k] = p[k] / r;
        return;
      }
      case 3: {
        const double r = std::hypot(p[0], p[1]);
        const double c[3] = {a * p[0] / r, a * p[1] / r, 0};
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) n[k] = d[k] / l;
        return;
      }
      default: {
        double h, hu, hv;
        patch(p[0], p[1], &h, &hu, &hv);
        const double l = std::sqrt(hu * hu + hv * hv + 1);
        n[0] = -hu / l, n[1] = -hv / l, n[2] = 1 / l;
      }
    }
  }
};

void surface_point(void *user, double u, double v, double *out) {
  double pu[3], pv[3];
  static_cast<Surface *>(user)->eval(u, v, out, pu, pv);
}
void surface_partials(void *user, double u, double v, double *p, double *pu, double *pv) {
  static_cast<Surface *>(user)->eval(u, v, p, pu, pv);
}
void plane_normal(void *, double, double, double *n) { n[0] = 0, n[1] = 0, n[2] = 1; }

struct FaceCase {
  const char *name;
  Surface surface;
  double box[4];
  int u_class, v_class, u_closed, v_closed;
  int border_flags;  // collapsed borders (the sphere's poles)
  bool closed;       // the mesh must close
};

Surface patch_surface() {
  Surface s{4, 0, 0, {}};
  const double z[4][4] = {{0, 0.3, 0.2, 0}, {0.4, 1.2, 0.9, 0.1}, {0.1, 0.8, 1.5, 0.3}, {0, 0.2, 0.4, 0.6}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s.z[i][j] = z[i][j];
  return s;
}

const FaceCase k_cases[] = {
    {"plane", {0, 0, 0, {}}, {0, 2, 0, 1}, 1, 1, 0, 0, 0, false},
    {"cylinder", {1, 2, 0, {}}, {0, 2 * k_pi, 0, 3}, 2, 1, 1, 0, 0, false},
    {"sphere", {2, 1.5, 0, {}}, {0, 2 * k_pi, -k_pi / 2, k_pi / 2}, 2, 2, 1, 0, 0x05, true},
    {"torus", {3, 5, 2, {}}, {0, 2 * k_pi, 0, 2 * k_pi}, 2, 2, 1, 1, 0, true},
    {"bicubic patch", patch_surface(), {0, 3, 0, 3}, 0, 0, 0, 0, 0, false},
};

class FacetFaceTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    facet_face_module_init();
  }
  void TearDown() override {
    facet_face_module_term();
    FaceterCoreTest::TearDown();
  }

  FacetLayout *layout() { return layout_of({FACET_FIELD_POSITION, FACET_FIELD_NORMAL}); }

  // Tessellates the case; the context is destroyed before returning.
  int run(const FaceCase &c, Surface &surface, double model_dev, FacetTransform *transform, FacetMesh **mesh,
          int output_mode = 1, const double *box = nullptr, FctInterrupt interrupt = nullptr) {
    FacetLayout *l = layout();
    const int mode = surface.kind == 0 ? 0 : 2;
    FacetContext *ctx = fct_context_create(&surface, mode, surface_point, surface.kind == 0 ? plane_normal : nullptr,
                                           surface_partials, c.u_class, c.v_class, c.u_closed, c.v_closed, 0);
    EXPECT_NE(ctx, nullptr);
    const double *b = box != nullptr ? box : c.box;
    fct_context_set_domain(ctx, FacetParamBox{b[0], b[1], b[2], b[3]}, FacetParamBox{1, 0, 1, 0}, l);
    facet_set_face_limits(0, 0, 0.0, 0.0, model_dev, 0.0, 0.0, 0.0);
    const double model_box[6] = {-10, -10, -10, 10, 10, 10};
    const int r = facet_face_tessellate(ctx, transform, output_mode, c.border_flags, 1, 1, b, model_box, nullptr,
                                        l, 7, interrupt, mesh);
    fct_context_destroy(ctx, 1, 0);
    return r;
  }

  static std::vector<std::vector<FacetVertex *>> polygons(FacetMesh *mesh) {
    std::vector<std::vector<FacetVertex *>> out;
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
      std::vector<FacetVertex *> ring;
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next)
        ring.push_back(u->vertex);
      out.push_back(ring);
    }
    return out;
  }
};

TEST_F(FacetFaceTest, CallbackSurfacesMeetTheModelDeviation) {
  const double tol = 0.01;
  for (const FaceCase &c : k_cases) {
    SCOPED_TRACE(c.name);
    Surface surface = c.surface;
    FacetMesh *mesh = nullptr;
    ASSERT_EQ(run(c, surface, tol, nullptr, &mesh), FCT_FACE_OK);
    ASSERT_NE(mesh, nullptr);
    const int normal_offset = mesh->layout->builtin_offsets[FACET_FIELD_NORMAL - 1];
    ASSERT_GE(normal_offset, 0);
    double worst_vertex = 0.0, worst_chord = 0.0, worst_normal = 1.0, worst_unit = 0.0;
    std::map<std::pair<FacetVertex *, FacetVertex *>, int> edges;
    int triangles = 0;
    for (const auto &ring : polygons(mesh)) {
      ASSERT_EQ(ring.size(), 3u);
      ++triangles;
      for (size_t i = 0; i < 3; ++i) {
        FacetVertex *v = ring[i];
        worst_vertex = std::max(worst_vertex, surface.distance(v->position));
        const double *n = fct_vertex_doubles(v, normal_offset);
        double sn[3];
        surface.normal_at(v->position, sn);
        worst_unit = std::max(worst_unit, std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0));
        worst_normal = std::min(worst_normal, n[0] * sn[0] + n[1] * sn[1] + n[2] * sn[2]);
        edges[{ring[i], ring[(i + 1) % 3]}] += 1;
      }
      // Dense sampling of the triangle against the surface.
      const int k = 8;
      for (int i = 0; i <= k; ++i)
        for (int j = 0; i + j <= k; ++j) {
          const double a = double(i) / k, b = double(j) / k, w = 1.0 - a - b;
          double p[3];
          for (int m = 0; m < 3; ++m)
            p[m] = w * ring[0]->position[m] + a * ring[1]->position[m] + b * ring[2]->position[m];
          worst_chord = std::max(worst_chord, surface.distance(p));
        }
    }
    EXPECT_GT(triangles, 1);
    EXPECT_LT(worst_vertex, 1e-9);
    EXPECT_LE(worst_chord, tol);
    EXPECT_LT(worst_unit, 1e-9);
    EXPECT_GT(worst_normal, 0.98);
    if (c.closed) {
      // Every edge once in each direction: closed and consistently oriented.
      for (const auto &[e, count] : edges) {
        EXPECT_EQ(count, 1);
        auto back = edges.find({e.second, e.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1);
      }
    }
    fct_mesh_destroy(mesh);
  }
}

TEST_F(FacetFaceTest, MirroringTransformReversesThePolygons) {
  const FaceCase &c = k_cases[0];
  Surface surface = c.surface;
  FacetMesh *plain = nullptr, *mirrored = nullptr;
  ASSERT_EQ(run(c, surface, 0.01, nullptr, &plain, 2), FCT_FACE_OK);
  FacetTransform *mirror = fxform_create();
  ASSERT_EQ(fxform_make_scale(1, 1, -1, mirror), 1);
  ASSERT_EQ(mirror->reversed, 1);
  ASSERT_EQ(run(c, surface, 0.01, mirror, &mirrored, 2), FCT_FACE_OK);
  const auto a = polygons(plain), b = polygons(mirrored);
  ASSERT_EQ(a.size(), b.size());
  auto *pa = static_cast<FacetPolygon *>(plain->polygons.head);
  auto *pb = static_cast<FacetPolygon *>(mirrored->polygons.head);
  for (size_t i = 0; i < a.size(); ++i, pa = pa->next, pb = pb->next) {
    ASSERT_EQ(a[i].size(), b[i].size());
    EXPECT_NEAR(pa->normal[2], 1.0, 1e-12);
    EXPECT_NEAR(pb->normal[2], -1.0, 1e-12);  // the mirrored face looks down
    // Same positions, reversed order.
    for (size_t j = 0; j < a[i].size(); ++j) {
      const FacetVertex *va = a[i][j], *vb = b[i][a[i].size() - 1 - j];
      EXPECT_NEAR(va->position[0], vb->position[0], 1e-12);
      EXPECT_NEAR(va->position[1], vb->position[1], 1e-12);
    }
  }
  fct_mesh_destroy(plain);
  fct_mesh_destroy(mirrored);
  fxform_release(mirror);
}

TEST_F(FacetFaceTest, DegenerateInvertedAndUnseenBoxesGiveNoMesh) {
  const FaceCase &c = k_cases[1];
  struct BoxCase {
    const char *name;
    double box[4];
    int result;
  };
  const BoxCase boxes[] = {
      {"degenerate in u", {1, 1, 0, 3}, FCT_FACE_NOTHING},  // untrimmed: nothing to evaluate
      {"inverted in v", {0, 1, 3, 0}, FCT_FACE_NOTHING},
  };
  for (const BoxCase &b : boxes) {
    SCOPED_TRACE(b.name);
    Surface surface = c.surface;
    FacetMesh *mesh = reinterpret_cast<FacetMesh *>(1);
    EXPECT_EQ(run(c, surface, 0.01, nullptr, &mesh, 1, b.box), b.result);
    EXPECT_EQ(mesh, nullptr);
  }
  // The camera looks away from the face: view-dependent faceting finds it outside the view.
  const double eye[3] = {0, 0, 50}, target[3] = {0, 0, 100}, up[3] = {0, 1, 0};
  facet_view_set_camera(eye, target, up, FACET_VIEW_PERSPECTIVE, 45.0);
  Surface surface = c.surface;
  FacetLayout *l = layout();
  FacetContext *ctx = fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, 2, 1, 1, 0, 0);
  fct_context_set_domain(ctx, FacetParamBox{c.box[0], c.box[1], c.box[2], c.box[3]}, FacetParamBox{1, 0, 1, 0}, l);
  facet_set_face_limits(0, 0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0);
  const double model_box[6] = {-2, -2, 0, 2, 2, 3};
  FacetMesh *mesh = nullptr;
  EXPECT_EQ(facet_face_tessellate(ctx, nullptr, 1, 0, 1, 1, c.box, model_box, nullptr, l, 0, nullptr, &mesh),
            FCT_FACE_NOTHING);
  EXPECT_EQ(mesh, nullptr);
  fct_context_destroy(ctx, 1, 0);
}

int g_interrupt_calls = 0;
int interrupt_at_third() { return ++g_interrupt_calls >= 3 ? 1 : 0; }

TEST_F(FacetFaceTest, InterruptEndsOneFaceOnly) {
  const FaceCase &c = k_cases[3];
  Surface surface = c.surface;
  FacetMesh *mesh = nullptr;
  g_interrupt_calls = 0;
  EXPECT_EQ(run(c, surface, 0.001, nullptr, &mesh, 1, nullptr, interrupt_at_third), FCT_FACE_INTERRUPTED);
  ASSERT_NE(mesh, nullptr);
  const size_t interrupted = polygons(mesh).size();
  fct_mesh_destroy(mesh);
  // The next face is refined in full.
  EXPECT_EQ(run(c, surface, 0.001, nullptr, &mesh), FCT_FACE_OK);
  ASSERT_NE(mesh, nullptr);
  EXPECT_GT(polygons(mesh).size(), interrupted);
  fct_mesh_destroy(mesh);
}

// Curves: a line, a circle.
struct Curve {
  int kind;
  double r;
};
void curve_point(void *user, double t, double *p) {
  const auto *c = static_cast<Curve *>(user);
  if (c->kind == 0) {
    p[0] = t, p[1] = 2 * t, p[2] = 0;
  } else {
    p[0] = c->r * std::cos(t), p[1] = c->r * std::sin(t), p[2] = 0;
  }
}
void curve_tangent(void *user, double t, double *d) {
  const auto *c = static_cast<Curve *>(user);
  if (c->kind == 0) {
    d[0] = 1 / std::sqrt(5.0), d[1] = 2 / std::sqrt(5.0), d[2] = 0;
  } else {
    d[0] = -std::sin(t), d[1] = std::cos(t), d[2] = 0;
  }
}

std::vector<double> g_reported;
void keep_t(void *, double t, const double *) { g_reported.push_back(t); }

TEST_F(FacetFaceTest, CurveSamplerPointCounts) {
  Curve line{0, 0}, circle{1, 1};
  FacetCurveContext *lc = fct_curve_context_create(&line, curve_point, curve_tangent, 1, 0);
  FacetCurveContext *cc = fct_curve_context_create(&circle, curve_point, curve_tangent, 2, 0);
  struct CurveCase {
    const char *name;
    FacetCurveContext *curve;
    int min_depth, max_depth;
    double t1, model, angle;
    size_t points;
  };
  const CurveCase cases[] = {
      {"straight, model deviation only", lc, 0, 0, 3.0, 0.01, 0, 2},
      {"minimum depth 2", lc, 2, 0, 3.0, 0.01, 0, 5},
      {"unreachable deviation stops at depth 16", cc, 0, 0, 2 * k_pi, 1e-11, 0, (1u << 16) + 1},
      {"minimum above maximum raises the maximum", cc, 3, 1, 2 * k_pi, 1e-11, 0, 9},
      {"tangent angle at the cap is off", cc, 0, 0, k_pi, 10.0, k_fct_angle_cap, 2},
      // Pieces of 180/16 degrees still exceed 10 degrees; pieces of 180/32 do not.
      {"tangent angle of 10 degrees", cc, 0, 0, k_pi, 10.0, 10.0, 33},
  };
  for (const CurveCase &c : cases) {
    SCOPED_TRACE(c.name);
    g_reported.clear();
    fct_edge_sample_core(c.curve, nullptr, nullptr, keep_t, nullptr, 0.0, c.t1,
                         c.min_depth, c.max_depth, 0.0, c.model, c.angle);
    EXPECT_EQ(g_reported.size(), c.points);
    EXPECT_TRUE(std::is_sorted(g_reported.begin(), g_reported.end()));
  }
  g_reported.clear();
  fct_edge_sample_core(lc, nullptr, nullptr, keep_t, nullptr, 0.0, 1.0, 2, 0, 0.0, 0.01, 0.0);
  const std::vector<double> quarters = {0, 0.25, 0.5, 0.75, 1};
  EXPECT_EQ(g_reported, quarters);
  g_reported.clear();
  fct_edge_sample_core(lc, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 2, 0, 0.0, 0.01, 0.0);
  EXPECT_TRUE(g_reported.empty());
  fct_curve_context_free(lc);
  fct_curve_context_free(cc);
}

}  // namespace

namespace {

// A point interpolated on a trim loop gets a normal whenever refinement reads normals, even with
// a layout that has no normal field, and falls onto an end's vertex when it lies on it.
TEST_F(FacetFaceTest, TrimPointsInterpolateNormalsWhenNeeded) {
  FacetLayout *l = layout_of({FACET_FIELD_POSITION});
  fct_layout_push(l);
  FctFaceState saved = g_fct_face;
  g_fct_face.layout = l;
  g_fct_face.want_normals = 0;
  g_fct_face.need_normals = 1;
  g_fct_face.kind_plane = 0;
  g_fct_face.view_dependent = 0;
  g_fct_face.want_params = 0;
  g_fct_face.want_pair = 0;
  g_fct_face.want_lengths = 0;
  g_fct_face.need_partials = 0;
  g_fct_face.param_coincidence_tol = 1e-12;
  FacetSample *a = fct_sample_new(0, 0), *b = fct_sample_new(1, 0);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  const double pa[3] = {0, 0, 0}, pb[3] = {2, 0, 0}, na[3] = {1, 0, 0}, nb[3] = {0, 1, 0};
  std::copy(pa, pa + 3, a->vertex->position);
  std::copy(pb, pb + 3, b->vertex->position);
  std::copy(na, na + 3, a->normal);
  std::copy(nb, nb + 3, b->normal);
  FacetLoopNode *p = fct_loop_node_new(0, 0, a, nullptr), *q = fct_loop_node_new(1, 0, b, nullptr);
  auto *mid = static_cast<FacetSample *>(fct_split_point_trimmed(p, q, 0.5, 1));
  ASSERT_NE(mid, nullptr);
  EXPECT_NEAR(mid->u, 0.5, 1e-15);
  EXPECT_NEAR(mid->vertex->position[0], 1.0, 1e-15);
  EXPECT_NEAR(mid->normal[0], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(mid->normal[1], std::sqrt(0.5), 1e-15);
  EXPECT_NE(mid->vertex, a->vertex);
  auto *at_end = static_cast<FacetSample *>(fct_split_point_trimmed(p, q, 1.0, 1));
  ASSERT_NE(at_end, nullptr);
  EXPECT_EQ(at_end->vertex, b->vertex);
  EXPECT_EQ(std::abs(b->vertex->count), 2);
  for (FacetSample *s : {at_end, mid, b, a}) fct_sample_free(s);
  fct_new_samples_install(0, nullptr);
  FacetLoopNode *nodes[2] = {p, q};
  for (FacetLoopNode *n : nodes) fct_loop_node_release(&n, nullptr);
  g_fct_face = saved;
  fct_layout_pop();
}

}  // namespace

namespace {

// Refining by the view deviation: a sphere in front of the camera is tessellated onto the
// surface, and a tighter deviation gives more triangles.
TEST_F(FacetFaceTest, ViewDeviationRefinesAVisibleSphere) {
  const FaceCase &c = k_cases[2];
  const double eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  facet_view_set_camera(eye, target, up, FACET_VIEW_PERSPECTIVE, 45.0);
  facet_view_set_viewport(800, 600, 1.0, 0.0);
  size_t counts[2] = {0, 0};
  const double deviations[2] = {2.0, 0.5};
  for (int i = 0; i < 2; ++i) {
    Surface surface = c.surface;
    FacetLayout *l = layout();
    FacetContext *ctx = fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, 2, 2, 1, 0, 0);
    fct_context_set_domain(ctx, FacetParamBox{c.box[0], c.box[1], c.box[2], c.box[3]}, FacetParamBox{1, 0, 1, 0},
                           l);
    facet_set_face_limits(0, 0, deviations[i], 0.0, 0.0, 0.0, 0.0, 0.0);
    const double model_box[6] = {-1.5, -1.5, -1.5, 1.5, 1.5, 1.5};
    FacetMesh *mesh = nullptr;
    ASSERT_EQ(facet_face_tessellate(ctx, nullptr, 1, c.border_flags, 1, 1, c.box, model_box, nullptr, l, 0,
                                    nullptr, &mesh),
              FCT_FACE_OK);
    ASSERT_NE(mesh, nullptr);
    for (const auto &ring : polygons(mesh))
      for (FacetVertex *v : ring) EXPECT_LT(surface.distance(v->position), 1e-9);
    counts[i] = polygons(mesh).size();
    fct_mesh_destroy(mesh);
    fct_context_destroy(ctx, 1, 0);
  }
  EXPECT_GT(counts[1], counts[0]);
}

}  // namespace

namespace {

FacetLoop *trim_loop(std::initializer_list<std::pair<double, double>> points, FacetLoop *next) {
  EXPECT_EQ(fct_point_buffer_begin(), 1);
  for (const auto &[u, v] : points) fct_point_buffer_add(u, v, nullptr);
  return fct_point_buffer_end(FACET_LOOP_CLOSED | FACET_LOOP_FACE, next);
}

// Trimmed plane faces: the triangles cover the outer loop less the hole, on the surface and
// outside the hole, whether the outer loop lies inside the box or on its border.
TEST_F(FacetFaceTest, TrimmedFaceWithAHoleCoversTheBoxMinusTheHole) {
  struct Case {
    const char *name;
    double outer[4];  // umin, umax, vmin, vmax of the outer loop
    bool hole;
    double area;
  };
  const Case cases[] = {
      {"outer loop inside the box", {0.1, 3.9, 0.2, 3.8}, true, 3.8 * 3.6 - 1.5 * 1.3},
      {"outer loop on the box border", {0, 4, 0, 4}, true, 16.0 - 1.5 * 1.3},
      {"outer loop on the box border, no hole", {0, 4, 0, 4}, false, 16.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface{0, 0, 0, {}};
    FacetLayout *l = layout();
    FacetContext *ctx =
        fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, 0, 0, 0, 0, 0);
    const double box[4] = {0, 4, 0, 4};
    fct_context_set_domain(ctx, FacetParamBox{0, 4, 0, 4}, FacetParamBox{1, 0, 1, 0}, l);
    FacetLoop *hole = c.hole ? trim_loop({{1.2, 1.3}, {1.2, 2.6}, {2.7, 2.6}, {2.7, 1.3}}, nullptr) : nullptr;
    const double u0 = c.outer[0], u1 = c.outer[1], v0 = c.outer[2], v1 = c.outer[3];
    FacetLoop *loops = trim_loop({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, hole);
    facet_set_face_limits(0, 0, 0.0, 0.0, 0.01, 0.0, 0.0, 0.0);
    const double model_box[6] = {0, 0, -1, 4, 4, 1};
    FacetMesh *mesh = nullptr;
    ASSERT_EQ(facet_face_tessellate(ctx, nullptr, 1, 0, 0, 0, box, model_box, &loops, l, 0, nullptr, &mesh),
              FCT_FACE_OK);
    ASSERT_NE(mesh, nullptr);
    double area = 0.0;
    for (const auto &ring : polygons(mesh)) {
      ASSERT_EQ(ring.size(), 3u);
      const double *a = ring[0]->position, *b = ring[1]->position, *q = ring[2]->position;
      const double signed_area = 0.5 * ((b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]));
      EXPECT_GT(signed_area, 0.0);
      area += signed_area;
      const double cu = (a[0] + b[0] + q[0]) / 3, cv = (a[1] + b[1] + q[1]) / 3;
      if (c.hole) {
        EXPECT_FALSE(cu > 1.2 && cu < 2.7 && cv > 1.3 && cv < 2.6);
      }
      for (FacetVertex *v : ring) EXPECT_LT(std::fabs(v->position[2]), 1e-12);
    }
    EXPECT_NEAR(area, c.area, 1e-9);
    fct_mesh_destroy(mesh);
    fct_context_destroy(ctx, 1, 0);
  }
}

}  // namespace

namespace {

// A plane face whose outer loop has a spike into the face, a spike out of it with near-duplicate
// base points and a hole within the tolerance of it: the triangles cover the face's area, the
// inward spike's tip stays a vertex of the mesh and the outward one's is gone.
TEST_F(FacetFaceTest, TrimmedPlaneFaceKeepsTheSpikeThatBoundsIt) {
  const double e = 1e-10;
  Surface surface{0, 0, 0, {}};
  FacetLayout *l = layout();
  FacetContext *ctx = fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, 0, 0, 0, 0, 0);
  const double box[4] = {0, 4, 0, 4};
  fct_context_set_domain(ctx, FacetParamBox{0, 4, 0, 4}, FacetParamBox{1, 0, 1, 0}, l);
  FacetLoop *hole = trim_loop({{2.6, 1.6}, {3.4, 1.6}, {3.3, 0.3 + e}}, nullptr);
  FacetLoop *loops = trim_loop({{0.3, 0.3}, {1.7, 0.3}, {2.2, 1.3}, {1.7 + e, 0.3}, {3.7, 0.3}, {3.7, 2.1},
                                {3.9, 2.3}, {3.7, 2.1 + e}, {3.7, 3.7}, {0.3, 3.7}},
                               hole);
  facet_set_face_limits(0, 0, 0.0, 0.0, 0.01, 0.0, 0.0, 0.0);
  const double model_box[6] = {0, 0, -1, 4, 4, 1};
  FacetMesh *mesh = nullptr;
  ASSERT_EQ(facet_face_tessellate(ctx, nullptr, 1, 0, 0, 0, box, model_box, &loops, l, 0, nullptr, &mesh),
            FCT_FACE_OK);
  ASSERT_NE(mesh, nullptr);
  double area = 0.0;
  bool inward_tip = false, outward_tip = false;
  for (const auto &ring : polygons(mesh)) {
    ASSERT_EQ(ring.size(), 3u);
    const double *a = ring[0]->position, *b = ring[1]->position, *q = ring[2]->position;
    const double signed_area = 0.5 * ((b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]));
    EXPECT_GE(signed_area, 0.0);
    area += signed_area;
    for (FacetVertex *v : ring) {
      inward_tip = inward_tip || (v->position[0] == 2.2 && v->position[1] == 1.3);
      outward_tip = outward_tip || (v->position[0] == 3.9 && v->position[1] == 2.3);
    }
  }
  EXPECT_NEAR(area, 3.4 * 3.4 - 0.5 * 0.8 * 1.3, 1e-8);
  EXPECT_TRUE(inward_tip);
  EXPECT_FALSE(outward_tip);
  fct_mesh_destroy(mesh);
  fct_context_destroy(ctx, 1, 0);
}

// A trim curve across the seam of a surface closed in u: v as a function of u over [0, 2 pi].
struct TrimCurve {
  double base, amplitude, frequency;
  double v_at(double u) const { return base + amplitude * std::sin(frequency * u); }
};

using ParamPoints = std::vector<std::pair<double, double>>;

// The curve sampled at n + 1 points, from u = 0 to 2 pi or back.
ParamPoints curve_points(const TrimCurve &c, int n, bool forward) {
  ParamPoints out;
  for (int i = 0; i <= n; ++i) {
    const double u = 2 * k_pi * (forward ? i : n - i) / n;
    out.push_back({u, c.v_at(u)});
  }
  return out;
}

struct TrimLoop {
  ParamPoints points;
  uint32_t flags;
};

FacetLoop *trim_loops(const std::vector<TrimLoop> &loops) {
  FacetLoop *list = nullptr;
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    EXPECT_EQ(fct_point_buffer_begin(), 1);
    for (const auto &[u, v] : it->points) fct_point_buffer_add(u, v, nullptr);
    list = fct_point_buffer_end(it->flags, list);
  }
  return list;
}

// Distance in the parameter plane from (u, v) to the polyline (closed when asked), taking u on
// either side of the seam.
double polyline_distance(double u, double v, const ParamPoints &p, bool closed) {
  double best = HUGE_VAL;
  const size_t segments = closed ? p.size() : p.size() - 1;
  for (double w : {u, u + 2 * k_pi}) {
    for (size_t i = 0; i < segments; ++i) {
      const auto &[au, av] = p[i];
      const auto &[bu, bv] = p[(i + 1) % p.size()];
      const double du = bu - au, dv = bv - av, len2 = du * du + dv * dv;
      const double t = len2 > 0 ? std::clamp(((w - au) * du + (v - av) * dv) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(w - au - t * du, v - av - t * dv));
    }
  }
  return best;
}

bool in_polygon(double u, double v, const ParamPoints &p) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const auto &[au, av] = p[i];
    const auto &[bu, bv] = p[j];
    if ((av > v) != (bv > v) && u < au + (v - av) * (bu - au) / (bv - av)) in = !in;
  }
  return in;
}

// Trimmed faces of surfaces closed in u whose trim loops cross or touch the seam: the loops
// reach the core as open chains ending on both sides of the seam, or as a hole touching it at
// one point (which the other side learns of through a seam twin). The mesh must close across the
// seam and at a collapsed pole, share the loop vertices there, keep every vertex on the surface
// and every triangle within the deviation, lie in the face, and have no border but the trim
// loops and the box's open sides.
TEST_F(FacetFaceTest, TrimmedFacesAcrossTheSeamShareTheirSeamAndLoopVertices) {
  const int n = 64;
  const Surface cylinder{1, 2, 0, {}}, sphere{2, 1.5, 0, {}};
  const double cylinder_box[4] = {0, 2 * k_pi, 0, 3}, sphere_box[4] = {0, 2 * k_pi, -k_pi / 2, k_pi / 2};
  struct Case {
    const char *name;
    const Surface &surface;
    const double *box;
    int u_class, v_class, border_flags;
    std::vector<TrimLoop> loops;
    std::vector<ParamPoints> open_sides;  // borders of the mesh besides the loops
    bool (*inside)(double u, double v);   // the face, a little widened
  };
  constexpr double k_out = 2e-3;  // points on a chain's polyline lie within its sagitta of the curve
  static const TrimCurve band_low{1.0, 0.3, 1}, band_high{2.1, 0.25, 2}, corner_low{0.0, 0.3, 0.5},
      sphere_low{-0.6, 0.2, 2}, sphere_high{0.7, 0.1, 1}, equator_low{0.0, 0.2, 1.5}, cap_low{0.3, 0.15, 3};
  static const ParamPoints hole = {{0, 1.5}, {1.2, 2.4}, {1.0, 0.7}};
  const ParamPoints cylinder_ends[2] = {{{0, 0}, {2 * k_pi, 0}}, {{0, 3}, {2 * k_pi, 3}}};
  const Case cases[] = {
      {"cylinder band",
       cylinder, cylinder_box, 2, 1, 0,
       {{curve_points(band_low, n, true), FACET_LOOP_OPEN}, {curve_points(band_high, n, false), FACET_LOOP_OPEN}},
       {},
       [](double u, double v) { return v > band_low.v_at(u) - k_out && v < band_high.v_at(u) + k_out; }},
      // The lower curve starts and ends at the box's corners, where the tree has its own points.
      {"cylinder band from the box's corners",
       cylinder, cylinder_box, 2, 1, 0,
       {{curve_points(corner_low, n, true), FACET_LOOP_OPEN}, {curve_points(band_high, n, false), FACET_LOOP_OPEN}},
       {},
       [](double u, double v) { return v > corner_low.v_at(u) - k_out && v < band_high.v_at(u) + k_out; }},
      {"cylinder with a hole touching the seam",
       cylinder, cylinder_box, 2, 1, 0,
       {{hole, FACET_LOOP_CLOSED | FACET_LOOP_FACE}},
       {cylinder_ends[0], cylinder_ends[1]},
       [](double u, double v) { return polyline_distance(u, v, hole, true) < k_out || !in_polygon(u, v, hole); }},
      {"sphere band",
       sphere, sphere_box, 2, 2, 0x05,
       {{curve_points(sphere_low, n, true), FACET_LOOP_OPEN}, {curve_points(sphere_high, n, false), FACET_LOOP_OPEN}},
       {},
       [](double u, double v) { return v > sphere_low.v_at(u) - k_out && v < sphere_high.v_at(u) + k_out; }},
      {"sphere band from the equator's seam point",
       sphere, sphere_box, 2, 2, 0x05,
       {{curve_points(equator_low, n, true), FACET_LOOP_OPEN}, {curve_points(sphere_high, n, false), FACET_LOOP_OPEN}},
       {},
       [](double u, double v) { return v > equator_low.v_at(u) - k_out && v < sphere_high.v_at(u) + k_out; }},
      {"sphere cap to the pole",
       sphere, sphere_box, 2, 2, 0x05,
       {{curve_points(cap_low, n, true), FACET_LOOP_OPEN}},
       {},
       [](double u, double v) { return v > cap_low.v_at(u) - k_out; }},
  };
  const double tol = 0.01;
  for (const Case &c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.name << (mode == 1 ? ", triangles" : ", polygons"));
      Surface surface = c.surface;
      FacetLayout *l = layout();
      FacetContext *ctx =
          fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, c.u_class, c.v_class, 1, 0, 0);
      fct_context_set_domain(ctx, FacetParamBox{c.box[0], c.box[1], c.box[2], c.box[3]}, FacetParamBox{1, 0, 1, 0},
                             l);
      FacetLoop *loops = trim_loops(c.loops);
      facet_set_face_limits(0, 0, 0.0, 0.0, tol, 0.0, 0.0, 0.0);
      const double model_box[6] = {-3, -3, -3, 3, 3, 3};
      FacetMesh *mesh = nullptr;
      ASSERT_EQ(facet_face_tessellate(ctx, nullptr, mode, c.border_flags, 1, 1, c.box, model_box, &loops, l, 0,
                                      nullptr, &mesh),
                FCT_FACE_OK);
      ASSERT_NE(mesh, nullptr);
      // The parameters of a point of the surface, u in [0, 2 pi).
      auto params = [&](const double *p, double *u, double *v) {
        *u = std::atan2(p[1], p[0]);
        if (*u < 0) *u += 2 * k_pi;
        *v = surface.kind == 1 ? p[2] : std::asin(std::clamp(p[2] / surface.a, -1.0, 1.0));
      };
      auto on_border = [&](const double *p) {
        double u, v;
        params(p, &u, &v);
        for (const TrimLoop &t : c.loops)
          if (polyline_distance(u, v, t.points, (t.flags & FACET_LOOP_CLOSED) != 0) < k_out) return true;
        for (const ParamPoints &side : c.open_sides)
          if (polyline_distance(u, v, side, false) < 1e-9) return true;
        return false;
      };
      std::map<std::pair<FacetVertex *, FacetVertex *>, int> edges;
      double worst_vertex = 0.0, worst_chord = 0.0;
      for (const auto &ring : polygons(mesh)) {
        ASSERT_GE(ring.size(), 3u);
        if (mode == 1) {
          EXPECT_EQ(ring.size(), 3u);
        }
        for (size_t i = 0; i < ring.size(); ++i) {
          // Points the clipping adds on a loop are interpolated on its polyline; every other
          // vertex is a surface sample.
          const double d = surface.distance(ring[i]->position);
          if (on_border(ring[i]->position))
            EXPECT_LE(d, tol);
          else
            worst_vertex = std::max(worst_vertex, d);
          edges[{ring[i], ring[(i + 1) % ring.size()]}] += 1;
          double u, v;
          params(ring[i]->position, &u, &v);
          EXPECT_TRUE(c.inside(u, v) || (u < 1e-9 && c.inside(2 * k_pi, v))) << u << ", " << v;
        }
        // Dense sampling of the polygon's fan against the surface.
        for (size_t f = 1; f + 1 < ring.size(); ++f) {
          const int k = 8;
          for (int i = 0; i <= k; ++i)
            for (int j = 0; i + j <= k; ++j) {
              const double a = double(i) / k, b = double(j) / k, w = 1.0 - a - b;
              double p[3];
              for (int m = 0; m < 3; ++m)
                p[m] = w * ring[0]->position[m] + a * ring[f]->position[m] + b * ring[f + 1]->position[m];
              worst_chord = std::max(worst_chord, surface.distance(p));
            }
        }
      }
      EXPECT_LT(worst_vertex, 1e-9);
      EXPECT_LE(worst_chord, tol);
      // Every edge once in each direction inside the face; an edge without its reverse runs along
      // a trim loop or an open side. An open seam or an unshared loop point would leave edges
      // across the face.
      int inner = 0;
      for (const auto &[e, count] : edges) {
        EXPECT_EQ(count, 1);
        auto back = edges.find({e.second, e.first});
        if (back != edges.end()) {
          EXPECT_EQ(back->second, 1);
          ++inner;
          continue;
        }
        double mid[3];
        for (int m = 0; m < 3; ++m) mid[m] = 0.5 * (e.first->position[m] + e.second->position[m]);
        EXPECT_TRUE(on_border(e.first->position) && on_border(e.second->position) && on_border(mid))
            << "(" << e.first->position[0] << ", " << e.first->position[1] << ", " << e.first->position[2] << ") - ("
            << e.second->position[0] << ", " << e.second->position[1] << ", " << e.second->position[2] << ")";
      }
      EXPECT_GT(inner, 0);
      fct_mesh_destroy(mesh);
      fct_context_destroy(ctx, 1, 0);
    }
  }
}

}  // namespace

namespace {

// The merging callbacks of trimmed faces on hand-made loop points: seam twins share the loop
// point's vertex, chain ends and single points at one position become one vertex, a border
// point takes the vertex of a loop end at its position, and the close variant of sharing leaves
// points apart alone.
TEST_F(FacetFaceTest, LoopPointsAtOnePositionTakeOneVertex) {
  FacetLayout *l = layout_of({FACET_FIELD_POSITION});
  fct_layout_push(l);
  Surface surface{1, 2, 0, {}};
  FacetContext *ctx = fct_context_create(&surface, 2, surface_point, nullptr, surface_partials, 2, 1, 1, 0, 0);
  ASSERT_NE(ctx, nullptr);
  FctFaceState saved = g_fct_face;
  g_fct_face.context = ctx;
  g_fct_face.layout = l;
  g_fct_face.need_normals = g_fct_face.need_partials = g_fct_face.want_params = 0;
  g_fct_face.has_transform = g_fct_face.view_dependent = g_fct_face.keep_position = 0;
  g_fct_face.merge_seams = g_fct_face.merge_borders = 1;
  std::vector<FacetSample *> samples;
  std::vector<FacetLoopNode *> nodes;
  auto node_at = [&](double u, double v, double x, double y, double z) {
    FacetSample *s = fct_sample_new(u, v);
    EXPECT_NE(s, nullptr);
    s->vertex->position[0] = x, s->vertex->position[1] = y, s->vertex->position[2] = z;
    s->vertex->count = -1;
    samples.push_back(s);
    nodes.push_back(fct_loop_node_new(u, v, s, nullptr));
    return nodes.back();
  };
  auto vertex_of = [](FacetLoopNode *n) { return static_cast<FacetSample *>(n->data)->vertex; };
  // A chain cut at the seam (its ends one point of the surface), a second chain starting there
  // too, and a single point at the second chain's end.
  FacetLoopNode *a0 = node_at(0, 1, 2, 0, 1), *a1 = node_at(3, 1, -2, 0, 1), *a2 = node_at(2 * k_pi, 1, 2, 1e-16, 1);
  FacetLoopNode *c0 = node_at(0, 1, 2, -1e-16, 1), *c1 = node_at(3, 2, -2, 0, 2);
  FacetLoopNode *s0 = node_at(3, 2, -2, 1e-16, 2);
  a0->next = a1, a1->next = a2, c0->next = c1;
  FacetLoop *single = fct_loop_new(FACET_LOOP_SINGLE, s0, nullptr);
  FacetLoop *second = fct_loop_new(FACET_LOOP_OPEN, c0, single);
  FacetLoop *first = fct_loop_new(FACET_LOOP_OPEN, a0, second);
  first->last = a2, second->last = c1, single->last = s0;
  s0->next = s0;
  ctx->loops = first;
  FacetVertex *kept = vertex_of(a2);
  fct_merge_loop_points(nullptr, first);
  EXPECT_EQ(vertex_of(a0), kept);  // the chain's first end takes its last end's vertex
  EXPECT_EQ(vertex_of(c0), kept);  // and so does the next chain starting there
  EXPECT_EQ(vertex_of(s0), vertex_of(c1));
  EXPECT_NE(vertex_of(a1), kept);
  EXPECT_EQ(kept->count, -3);  // the sign (not yet filled) stays, the uses are counted
  // A border point at a loop end takes its vertex; one elsewhere keeps its own.
  FacetLoopNode *border = node_at(0, 2, -2, 0, 2), *elsewhere = node_at(0, 2.5, 0, 2, 2.5);
  FacetVertex *own = vertex_of(elsewhere);
  EXPECT_EQ(fct_merge_loop_vertex(border, 8), nullptr);
  EXPECT_EQ(vertex_of(border), vertex_of(c1));
  fct_merge_loop_vertex(elsewhere, 8);
  EXPECT_EQ(vertex_of(elsewhere), own);
  // Sharing only when close.
  FacetLoopNode *near = node_at(1, 2.5, 0, 2, 2.5 + 1e-3 * g_resolution), *far = node_at(1, 2.6, 0, 2, 2.6);
  fct_share_vertex_if_close(elsewhere, far);
  EXPECT_NE(vertex_of(far), own);
  fct_share_vertex_if_close(elsewhere, near);
  EXPECT_EQ(vertex_of(near), own);
  fct_share_vertex(elsewhere, far);
  EXPECT_EQ(vertex_of(far), own);
  // A seam twin is evaluated at its own place and shares the loop point's vertex.
  FacetLoopNode twin_place{2 * k_pi, 1, nullptr, nullptr};
  auto *twin = static_cast<FacetSample *>(fct_seam_twin_sample(&twin_place, a1));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->u, 2 * k_pi);
  EXPECT_EQ(twin->vertex, vertex_of(a1));
  EXPECT_EQ(std::abs(vertex_of(a1)->count), 2);
  fct_sample_free(twin);
  fct_new_samples_install(0, nullptr);
  // Samples release their shared vertices one use at a time.
  for (FacetSample *s : samples) fct_sample_free(s);
  fct_new_samples_install(0, nullptr);
  for (FacetLoopNode *n : {border, elsewhere, near, far}) fct_loop_node_release(&n, nullptr);
  ctx->loops = nullptr;
  for (FacetLoop *loop : {first, second, single}) {
    FacetLoop *alone = loop;
    alone->next = nullptr;
    fct_loop_nodes_release(&alone, 1, nullptr);
  }
  fct_context_destroy(ctx, 1, 0);
  g_fct_face = saved;
  fct_layout_pop();
}

}  // namespace
