// The faceted face against its exact surface: over a table of surfaces and model deviations, every
// triangle is sampled densely and held to the deviation, closed surfaces close, no triangle is
// degenerate or turned over, and a finer deviation never gives fewer triangles. A face asked for
// more than the cell cap allows comes back unfinished with a sound partial mesh.

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "faceter/facet_face.h"
#include "faceter/facet_refine.h"
#include "faceter_fixture.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

constexpr double k_pi = std::numbers::pi;

enum Kind { PLANE, CYLINDER, CONE, SPHERE, TORUS, PATCH };

// A surface with its exact distance and outward normal, independent of the faceter.
struct Surface {
  Kind kind;
  double a = 0, b = 0;  // radii; the cone's radius at v = 0 and its slope
  int degree = 0;       // of the patch, a graph z = h(u, v) over [0, 1]^2 in Bernstein form
  std::vector<double> net;

  void eval(double u, double v, double *p, double *pu, double *pv) const {
    switch (kind) {
      case PLANE:
        p[0] = u, p[1] = v, p[2] = 0;
        pu[0] = 1, pu[1] = 0, pu[2] = 0;
        pv[0] = 0, pv[1] = 1, pv[2] = 0;
        return;
      case CYLINDER:
      case CONE: {
        const double r = kind == CYLINDER ? a : a + b * v, dr = kind == CYLINDER ? 0 : b;
        p[0] = r * std::cos(u), p[1] = r * std::sin(u), p[2] = v;
        pu[0] = -r * std::sin(u), pu[1] = r * std::cos(u), pu[2] = 0;
        pv[0] = dr * std::cos(u), pv[1] = dr * std::sin(u), pv[2] = 1;
        return;
      }
      case SPHERE:
        p[0] = a * std::cos(v) * std::cos(u), p[1] = a * std::cos(v) * std::sin(u), p[2] = a * std::sin(v);
        pu[0] = -a * std::cos(v) * std::sin(u), pu[1] = a * std::cos(v) * std::cos(u), pu[2] = 0;
        pv[0] = -a * std::sin(v) * std::cos(u), pv[1] = -a * std::sin(v) * std::sin(u), pv[2] = a * std::cos(v);
        return;
      case TORUS: {
        const double w = a + b * std::cos(v);
        p[0] = w * std::cos(u), p[1] = w * std::sin(u), p[2] = b * std::sin(v);
        pu[0] = -w * std::sin(u), pu[1] = w * std::cos(u), pu[2] = 0;
        pv[0] = -b * std::sin(v) * std::cos(u), pv[1] = -b * std::sin(v) * std::sin(u), pv[2] = b * std::cos(v);
        return;
      }
      case PATCH: {
        double h[3];
        height(u, v, h);
        p[0] = u, p[1] = v, p[2] = h[0];
        pu[0] = 1, pu[1] = 0, pu[2] = h[1];
        pv[0] = 0, pv[1] = 1, pv[2] = h[2];
        return;
      }
    }
  }

  // Height and its two partials, with the second partials when asked.
  void height(double u, double v, double h[3], double second[3] = nullptr) const {
    double bu[3][8], bv[3][8];
    bernstein(u, bu);
    bernstein(v, bv);
    for (int k = 0; k < 3; ++k) h[k] = 0;
    if (second != nullptr)
      for (int k = 0; k < 3; ++k) second[k] = 0;
    for (int i = 0; i <= degree; ++i)
      for (int j = 0; j <= degree; ++j) {
        const double z = net[i * (degree + 1) + j];
        h[0] += z * bu[0][i] * bv[0][j];
        h[1] += z * bu[1][i] * bv[0][j];
        h[2] += z * bu[0][i] * bv[1][j];
        if (second != nullptr) {
          second[0] += z * bu[2][i] * bv[0][j];
          second[1] += z * bu[1][i] * bv[1][j];
          second[2] += z * bu[0][i] * bv[2][j];
        }
      }
  }

  // Bernstein polynomials of the degree with their first and second derivatives.
  void bernstein(double s, double out[3][8]) const {
    auto basis = [&](int n, double *b) {
      for (int i = 0; i <= n; ++i) b[i] = 0;
      b[0] = 1;
      for (int k = 1; k <= n; ++k)
        for (int i = k; i >= 0; --i) b[i] = (i > 0 ? s * b[i - 1] : 0.0) + (1 - s) * b[i];
    };
    const int n = degree;
    double b1[8] = {}, b2[8] = {};
    basis(n, out[0]);
    basis(n - 1, b1);
    if (n >= 2) basis(n - 2, b2);
    for (int i = 0; i <= n; ++i) {
      out[1][i] = n * ((i > 0 ? b1[i - 1] : 0.0) - (i < n ? b1[i] : 0.0));
      double d2 = 0;
      if (n >= 2) {
        if (i >= 2) d2 += b2[i - 2];
        if (i >= 1 && i - 1 <= n - 2) d2 -= 2 * b2[i - 1];
        if (i <= n - 2) d2 += b2[i];
      }
      out[2][i] = n * (n - 1) * d2;
    }
  }

  // Distance of a point from the surface, with the outward normal at its foot.
  double distance(const double *p, double *n) const {
    switch (kind) {
      case PLANE:
        n[0] = 0, n[1] = 0, n[2] = 1;
        return std::fabs(p[2]);
      case CYLINDER:
      case CONE: {
        const double r = std::hypot(p[0], p[1]);
        const double slope = kind == CYLINDER ? 0 : b, r0 = a;
        const double l = std::hypot(1.0, slope);
        n[0] = p[0] / r / l, n[1] = p[1] / r / l, n[2] = -slope / l;
        return std::fabs(r - r0 - slope * p[2]) / l;
      }
      case SPHERE: {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int k = 0; k < 3; ++k) n[k] = p[k] / r;
        return std::fabs(r - a);
      }
      case TORUS: {
        const double r = std::hypot(p[0], p[1]);
        const double d[3] = {p[0] - a * p[0] / r, p[1] - a * p[1] / r, p[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) n[k] = d[k] / l;
        return std::fabs(l - b);
      }
      case PATCH: {
        // Newton on the squared distance from the vertical foot: the closest point of a graph.
        double u = std::clamp(p[0], 0.0, 1.0), v = std::clamp(p[1], 0.0, 1.0);
        for (int it = 0; it < 20; ++it) {
          double h[3], s[3];
          height(u, v, h, s);
          const double dz = h[0] - p[2];
          const double gu = (u - p[0]) + dz * h[1], gv = (v - p[1]) + dz * h[2];
          const double huu = 1 + h[1] * h[1] + dz * s[0], huv = h[1] * h[2] + dz * s[1],
                       hvv = 1 + h[2] * h[2] + dz * s[2];
          const double det = huu * hvv - huv * huv;
          if (!(det > 0)) break;
          const double su = (hvv * gu - huv * gv) / det, sv = (huu * gv - huv * gu) / det;
          u = std::clamp(u - su, 0.0, 1.0);
          v = std::clamp(v - sv, 0.0, 1.0);
          if (std::fabs(su) + std::fabs(sv) < 1e-15) break;
        }
        double q[3], pu[3], pv[3];
        eval(u, v, q, pu, pv);
        const double l = std::sqrt(pu[2] * pu[2] + pv[2] * pv[2] + 1);
        n[0] = -pu[2] / l, n[1] = -pv[2] / l, n[2] = 1 / l;
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
      }
    }
    return 0;
  }
};

Surface analytic(Kind kind, double a = 0, double b = 0) { return Surface{kind, a, b, 0, {}}; }

Surface patch(int degree, unsigned seed) {
  Surface s{PATCH, 0, 0, degree, {}};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> height(-0.4, 0.4);
  for (int i = 0; i < (degree + 1) * (degree + 1); ++i) s.net.push_back(height(random));
  return s;
}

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
  bool closed;       // the mesh has no border
};

std::vector<FaceCase> face_cases() {
  return {
      {"plane", analytic(PLANE), {0, 2, 0, 1}, 1, 1, 0, 0, 0, false},
      {"cylinder band", analytic(CYLINDER, 2), {0, 2 * k_pi, 0, 3}, 2, 1, 1, 0, 0, false},
      {"cone frustum", analytic(CONE, 1, 0.5), {0, 2 * k_pi, 0, 2}, 2, 1, 1, 0, 0, false},
      {"sphere", analytic(SPHERE, 1.5), {0, 2 * k_pi, -k_pi / 2, k_pi / 2}, 2, 2, 1, 0, 0x05, true},
      {"torus", analytic(TORUS, 5, 2), {0, 2 * k_pi, 0, 2 * k_pi}, 2, 2, 1, 1, 0, true},
      {"bicubic patch, seed 1", patch(3, 1), {0, 1, 0, 1}, 0, 0, 0, 0, 0, false},
      {"bicubic patch, seed 2", patch(3, 2), {0, 1, 0, 1}, 0, 0, 0, 0, 0, false},
      {"biquintic patch, seed 3", patch(5, 3), {0, 1, 0, 1}, 0, 0, 0, 0, 0, false},
  };
}

struct MeshFacts {
  int triangles = 0;
  double worst_deviation = 0;  // of any sampled point of any triangle
  double worst_vertex = 0;
  int turned_over = 0;   // triangles whose normal opposes the surface's
  int degenerate = 0;    // triangles of no area
  int unpaired = 0;      // interior edges not met once in each direction
  int repeated = 0;      // directed edges met twice
  int border_edges = 0;  // edges met in one direction only
};

// Mapped parameters: s over [10, 20], t over [-1, 1].
constexpr FacetParamBox k_mapped_range{10, 20, -1, 1};

class FacetFaceDeviationTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    facet_face_module_init();
    clear_warnings();
  }
  void TearDown() override {
    facet_face_module_term();
    FaceterCoreTest::TearDown();
  }

  // With mapped, the vertices also carry their parameters mapped onto k_mapped_range.
  int run(const FaceCase &c, Surface &surface, double model_dev, FacetMesh **mesh, bool mapped = false) {
    FacetLayout *l = mapped ? layout_of({FACET_FIELD_POSITION, FACET_FIELD_NORMAL, FACET_FIELD_MAPPED_PARAMS})
                            : layout_of({FACET_FIELD_POSITION, FACET_FIELD_NORMAL});
    const int mode = surface.kind == PLANE ? 0 : 2;
    FacetContext *ctx =
        fct_context_create(&surface, mode, surface_point, surface.kind == PLANE ? plane_normal : nullptr,
                           surface_partials, c.u_class, c.v_class, c.u_closed, c.v_closed, 0);
    EXPECT_NE(ctx, nullptr);
    fct_context_set_domain(ctx, FacetParamBox{c.box[0], c.box[1], c.box[2], c.box[3]},
                           mapped ? k_mapped_range : FacetParamBox{1, 0, 1, 0}, l);
    facet_set_face_limits(0, 0, 0.0, 0.0, model_dev, 0.0, 0.0, 0.0);
    const double model_box[6] = {-10, -10, -10, 10, 10, 10};
    const int r =
        facet_face_tessellate(ctx, nullptr, 1, c.border_flags, 1, 1, c.box, model_box, nullptr, l, 0, nullptr, mesh);
    fct_context_destroy(ctx, 1, 0);
    return r;
  }

  static MeshFacts facts(FacetMesh *mesh, const Surface &surface) {
    MeshFacts f;
    std::map<std::pair<FacetVertex *, FacetVertex *>, int> edges;
    for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
      std::vector<FacetVertex *> ring;
      for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) ring.push_back(u->vertex);
      EXPECT_EQ(ring.size(), 3u);
      if (ring.size() != 3) continue;
      ++f.triangles;
      const double *a = ring[0]->position, *b = ring[1]->position, *c = ring[2]->position;
      double n[3];
      for (int i = 0; i < 3; ++i) {
        f.worst_vertex = std::max(f.worst_vertex, surface.distance(ring[i]->position, n));
        edges[{ring[i], ring[(i + 1) % 3]}] += 1;
      }
      const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
      const double area2 = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
      const double centroid[3] = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
      surface.distance(centroid, n);
      if (area2 < 1e-14) ++f.degenerate;
      if (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] <= 0) ++f.turned_over;
      // Dense sampling of the triangle's face and sides.
      const int k = 6;
      for (int i = 0; i <= k; ++i)
        for (int j = 0; i + j <= k; ++j) {
          const double s = double(i) / k, t = double(j) / k, w = 1.0 - s - t;
          double q[3];
          for (int m = 0; m < 3; ++m) q[m] = w * a[m] + s * b[m] + t * c[m];
          f.worst_deviation = std::max(f.worst_deviation, surface.distance(q, n));
        }
    }
    for (const auto &[e, count] : edges) {
      if (count > 1) ++f.repeated;
      if (edges.find({e.second, e.first}) == edges.end()) ++f.border_edges;
    }
    return f;
  }
};

// One surface of the table per test, so that the table's surfaces run side by side.
class FacetFaceDeviationBySurface : public FacetFaceDeviationTest, public testing::WithParamInterface<size_t> {};

std::string face_case_test_name(const testing::TestParamInfo<size_t> &info) {
  std::string name = face_cases()[info.param].name;
  for (char &ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Every surface at every deviation: within the deviation, sound, and never fewer triangles for
// a finer deviation.
TEST_P(FacetFaceDeviationBySurface, EveryTriangleMeetsTheModelDeviation) {
  const double deviations[] = {0.1, 0.03, 0.01, 0.003, 0.001, 3e-4, 1e-4};
  const FaceCase c = face_cases()[GetParam()];
  int previous = 0;
  for (const double tol : deviations) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << tol);
    Surface surface = c.surface;
    FacetMesh *mesh = nullptr;
    ASSERT_EQ(run(c, surface, tol, &mesh), FCT_FACE_OK);
    ASSERT_NE(mesh, nullptr);
    const MeshFacts f = facts(mesh, surface);
    fct_mesh_destroy(mesh);
    EXPECT_LE(f.worst_deviation, tol);
    EXPECT_LT(f.worst_vertex, 1e-9);
    EXPECT_EQ(f.degenerate, 0);
    EXPECT_EQ(f.turned_over, 0);
    EXPECT_EQ(f.repeated, 0);
    if (c.closed) {
      EXPECT_EQ(f.border_edges, 0);
    }
    EXPECT_GE(f.triangles, previous);
    previous = f.triangles;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FacetFaceDeviationBySurface, testing::Range<size_t>(0, face_cases().size()),
                         face_case_test_name);

// Sides are not always split in the middle: every vertex's mapped parameters, taken back to the
// surface, give the vertex's own position.
TEST_F(FacetFaceDeviationTest, MappedParametersNameTheVertexPoint) {
  for (const FaceCase &c : face_cases()) {
    for (const double tol : {0.01, 0.001}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << tol);
      Surface surface = c.surface;
      FacetMesh *mesh = nullptr;
      ASSERT_EQ(run(c, surface, tol, &mesh, true), FCT_FACE_OK);
      ASSERT_NE(mesh, nullptr);
      const int off = mesh->layout->builtin_offsets[FACET_FIELD_MAPPED_PARAMS - 1];
      ASSERT_GE(off, 0);
      double worst = 0;
      for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next)
        for (auto *use = static_cast<FacetVertexUse *>(p->uses.head); use != nullptr; use = use->next) {
          const double *st = fct_vertex_doubles(use->vertex, off);
          const double u = c.box[0] + (st[0] - k_mapped_range.umin) / (k_mapped_range.umax - k_mapped_range.umin) *
                                          (c.box[1] - c.box[0]);
          const double v = c.box[2] + (st[1] - k_mapped_range.vmin) / (k_mapped_range.vmax - k_mapped_range.vmin) *
                                          (c.box[3] - c.box[2]);
          double q[3], pu[3], pv[3];
          surface.eval(u, v, q, pu, pv);
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(q[k] - use->vertex->position[k]));
        }
      fct_mesh_destroy(mesh);
      EXPECT_LT(worst, 1e-9);
    }
  }
}

// A deviation no cap allows: the face comes back unfinished, with a warning, and what it holds is
// a sound mesh refined evenly, closed where the surface is.
TEST_F(FacetFaceDeviationTest, FaceOverTheCellCapIsUnfinished) {
  const FaceCase c = face_cases()[3];
  ASSERT_STREQ(c.name, "sphere");
  Surface surface = c.surface;
  FacetMesh *mesh = nullptr;
  EXPECT_EQ(run(c, surface, 1e-11, &mesh), FCT_FACE_INTERRUPTED);
  ASSERT_NE(mesh, nullptr);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  EXPECT_TRUE(std::find(codes, codes + count, int{MSG_FACET_REFINEMENT_LIMIT}) != codes + count);
  const MeshFacts f = facts(mesh, surface);
  fct_mesh_destroy(mesh);
  EXPECT_GT(f.triangles, k_fct_max_face_cells / 4);
  EXPECT_LT(f.worst_vertex, 1e-9);
  EXPECT_EQ(f.degenerate, 0);
  EXPECT_EQ(f.turned_over, 0);
  EXPECT_EQ(f.repeated, 0);
  EXPECT_EQ(f.border_edges, 0);
  // Breadth first: the whole sphere is refined alike, so no triangle is far coarser than the rest.
  EXPECT_LT(f.worst_deviation, 1e-4);
}

}  // namespace
