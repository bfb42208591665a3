/*
 * Tests surface evaluation, repair of vanishing partials, corner set-up and sample ownership in a
 * facet context, with the unit sphere as the surface because its u partial vanishes at the poles.
 * The evaluator handed to the context logs each parameter pair it is asked for, so a test can
 * check how many evaluations were made and where they fell. Samples and vertices depend on global
 * state: a new sample goes on a global list and draws its vertex from the pool of the layout
 * current at that moment. Tests therefore push a layout around sample creation, move the listed
 * samples into a context before destroying it, and read the pools' in-use counts to show that
 * everything went back.
 */
#include "faceter/facet_context.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "faceter/facet_pool.h"
#include "faceter_domain_fixture.h"

namespace {

class FacetContextTest : public FaceterDomainTest {
 protected:
  void SetUp() override {
    FaceterDomainTest::SetUp();
    fct_context_module_init();
  }
  // Shuts down in the reverse order of SetUp, so the context module ends while the base fixture is
  // still up.
  void TearDown() override {
    fct_context_module_term();
    FaceterDomainTest::TearDown();
  }
};

// Shared by all tests here and only ever appended to by the evaluator, so a test that counts
// entries must clear it just before the call it measures.
std::vector<std::pair<double, double>> g_evaluated;

// The unit sphere over u in [0, 2 pi] (longitude) and v in [-pi/2, pi/2] (latitude).
void sphere_at(double u, double v, double *p, double *du, double *dv) {
  p[0] = std::cos(v) * std::cos(u), p[1] = std::cos(v) * std::sin(u), p[2] = std::sin(v);
  // Every component carries cos(v) or is zero, so at v = +-pi/2 this partial shrinks to rounding
  // size while dv keeps length 1. That is the case the repair exists for.
  du[0] = -std::cos(v) * std::sin(u), du[1] = std::cos(v) * std::cos(u), du[2] = 0.0;
  dv[0] = -std::sin(v) * std::cos(u), dv[1] = -std::sin(v) * std::sin(u), dv[2] = std::cos(v);
}

// The evaluator as the context calls it, recording where it was asked.
void sphere(void *, double u, double v, double *p, double *du, double *dv) {
  g_evaluated.push_back({u, v});
  sphere_at(u, v, p, du, dv);
}

constexpr double k_pi = std::numbers::pi;

// The box is assigned after creation because a new context starts with an empty one. The caller
// owns the result and must destroy it.
FacetContext *sphere_context() {
  FacetContext *ctx = fct_context_create(nullptr, 2, nullptr, nullptr, sphere, 2, 2, 0, 0, 1);
  EXPECT_NE(ctx, nullptr);
  ctx->box = {0.0, 2.0 * k_pi, -0.5 * k_pi, 0.5 * k_pi};
  return ctx;
}

double length(const double *d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

TEST_F(FacetContextTest, ModeOutsideTheRangeIsStoredAsTwo) {
  // Each pair is the mode passed in and the mode expected back: -1 and 5 both become 2, while 0, 1
  // and 2 are kept.
  const int modes[][2] = {{-1, 2}, {0, 0}, {1, 1}, {2, 2}, {5, 2}};
  for (const auto &m : modes) {
    FacetContext *ctx = fct_context_create(nullptr, m[0], nullptr, nullptr, sphere, 0, 0, 0, 0, 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->mode, m[1]);
    EXPECT_EQ(ctx->result_words[0], -1);
    EXPECT_GT(ctx->box.umin, ctx->box.umax);  // empty until the entry sets it
    fct_context_destroy(ctx, 0, 0);
  }
}

TEST_F(FacetContextTest, PolePartialsAreRepairedFiniteAndConsistent) {
  for (double pole : {0.5 * k_pi, -0.5 * k_pi}) {
    SCOPED_TRACE(pole);
    FacetContext *ctx = sphere_context();
    const double u = 1.0;
    double p[3], du[3], dv[3];
    g_evaluated.clear();
    fct_eval_surface(ctx, u, pole, p, du, dv);
    // One evaluation at the requested point plus four repair samples; entry 0 is the pole itself,
    // so the loop below starts at 1.
    ASSERT_EQ(g_evaluated.size(), 5u);
    // The four repair samples lie a small step inside the box, on the pole's side.
    double expected[3] = {0, 0, 0};
    for (size_t i = 1; i < g_evaluated.size(); ++i) {
      const double v = g_evaluated[i].second;
      EXPECT_LT(std::fabs(v), 0.5 * k_pi);
      EXPECT_NEAR(v, pole, 1e-3);
      double q[3], qu[3], qv[3];
      sphere_at(g_evaluated[i].first, v, q, qu, qv);
      // The repaired partial is the plain mean of the four samples' u partials, hence the weight
      // 0.25.
      for (int k = 0; k < 3; ++k) expected[k] += 0.25 * qu[k];
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(du[k]));
      EXPECT_NEAR(du[k], expected[k], 1e-12);
    }
    EXPECT_GT(length(du), 0.0);
    // The repaired u partial runs along the parallels: the normal from the partials is the
    // sphere's outward normal at the pole.
    const double n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                         du[0] * dv[1] - du[1] * dv[0]};
    // The repaired du is short, as cos(v) is small a tiny step from the pole, so only the
    // direction of the normal is compared. The check on ln also guards the divisions.
    const double ln = length(n);
    ASSERT_GT(ln, 0.0);
    EXPECT_NEAR(n[2] / ln, pole > 0 ? 1.0 : -1.0, 1e-9);
    EXPECT_NEAR(du[0] * dv[0] + du[1] * dv[1] + du[2] * dv[2], 0.0, 1e-9);
    // The v partial was long enough and stays.
    EXPECT_NEAR(length(dv), 1.0, 1e-12);
    fct_context_destroy(ctx, 0, 0);
  }
}

TEST_F(FacetContextTest, RepairOffsetsTurnInwardAtTheBoxEdges) {
  struct Case {
    const char *name;
    double u, v;
    bool u_all_above, u_all_below, u_both_sides;
  };
  // Latitude 0 is far from both v limits, so only the u offsets have to turn.
  const Case cases[] = {
      {"at umin", 0.0, 0.0, true, false, false},
      {"at umax", 2.0 * k_pi, 0.0, false, true, false},
      {"in the middle", 3.0, 0.0, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetContext *ctx = sphere_context();
    double du[3] = {1, 0, 0}, dv[3] = {0, 1, 0};
    g_evaluated.clear();
    fct_eval_repair_partials(ctx, c.u, c.v, 1, du, dv);
    // Four and not five, because the repair is called directly with partials already supplied and
    // the surface is not evaluated at the point itself.
    ASSERT_EQ(g_evaluated.size(), 4u);
    int above = 0, below = 0;
    for (const auto &e : g_evaluated) {
      // Both comparisons are strict, so a sample exactly at c.u counts on neither side; two above
      // and two below then account for all four.
      above += e.first > c.u ? 1 : 0;
      below += e.first < c.u ? 1 : 0;
    }
    if (c.u_all_above) {
      EXPECT_EQ(above, 4);
    }
    if (c.u_all_below) {
      EXPECT_EQ(below, 4);
    }
    if (c.u_both_sides) {
      EXPECT_EQ(above, 2);
      EXPECT_EQ(below, 2);
    }
    fct_context_destroy(ctx, 0, 0);
  }
}

TEST_F(FacetContextTest, CornersTakeTheirMappedValues) {
  FacetLayout *layout = layout_of({FACET_FIELD_POSITION});
  struct Case {
    const char *name;
    FacetParamBox range;
    double s2, t2, s1, t1;
  };
  // A range with min above max counts as empty and selects the default square. Otherwise corner 2
  // takes the maxima, (4, 1) for the second case, and corner 1 takes the largest s with the
  // smallest t, (4, 0).
  const Case cases[] = {
      {"empty range: the default square",
       {1, 0, 1, 0},
       k_fct_range_high,
       k_fct_range_high,
       k_fct_range_high,
       k_fct_range_low},
      {"range (2, 4, 0, 1)", {2, 4, 0, 1}, 4, 1, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetContext *ctx = sphere_context();
    fct_context_set_domain(ctx, {0, 1, 0, 2}, c.range, layout);
    ASSERT_NE(ctx->corners[2], nullptr);
    EXPECT_EQ(ctx->corners[2]->u, 1.0);
    EXPECT_EQ(ctx->corners[2]->v, 2.0);
    EXPECT_EQ(ctx->corners[2]->s, c.s2);
    EXPECT_EQ(ctx->corners[2]->t, c.t2);
    EXPECT_EQ(ctx->corners[1]->s, c.s1);
    EXPECT_EQ(ctx->corners[1]->t, c.t1);
    ASSERT_NE(ctx->corners[0]->vertex, nullptr);
    EXPECT_EQ(ctx->corners[0]->vertex->count, 1);
    EXPECT_EQ(g_fct_current_layout, nullptr);  // the previous layout is current again
    // Setting the domain again replaces the corners; their vertices go back.
    fct_context_set_domain(ctx, {0, 1, 0, 2}, c.range, layout);
    // Four vertices, one per corner; eight would mean that the first set was not returned.
    EXPECT_EQ(layout->vertex_pool->in_use, 4);
    fct_context_destroy(ctx, 0, 0);
    EXPECT_EQ(layout->vertex_pool->in_use, 0);
  }
  // Without a layout the corners have no vertex.
  FacetContext *ctx = sphere_context();
  fct_context_set_domain(ctx, {0, 1, 0, 1}, {1, 0, 1, 0}, nullptr);
  EXPECT_EQ(ctx->corners[3]->vertex, nullptr);
  fct_context_destroy(ctx, 0, 0);
}

// A sample's vertex goes back to the pool it came from, even when another layout is current.
TEST_F(FacetContextTest, SampleVertexReturnsToItsOwnPool) {
  FacetLayout *a = layout_of({FACET_FIELD_POSITION});
  FacetLayout *b = layout_of({FACET_FIELD_POSITION, FACET_FIELD_NORMAL});
  // The counts below can only tell where the vertex went if the two layouts use different pools.
  ASSERT_NE(a->vertex_pool, b->vertex_pool);
  fct_layout_push(a);
  FacetSample *sample = fct_sample_new(0.5, 0.25);
  fct_layout_pop();
  ASSERT_NE(sample->vertex, nullptr);
  EXPECT_EQ(sample->vertex->count, 1);
  EXPECT_EQ(a->vertex_pool->in_use, 1);
  fct_layout_push(b);
  fct_sample_discard_newest(sample);
  fct_layout_pop();
  EXPECT_EQ(a->vertex_pool->in_use, 0);
  EXPECT_EQ(b->vertex_pool->in_use, 0);
  EXPECT_EQ(g_fct_new_samples, nullptr);
  EXPECT_EQ(g_fct_new_sample_count, 0);
}

TEST_F(FacetContextTest, NewSampleListAndContextSamples) {
  FacetLayout *layout = layout_of({FACET_FIELD_POSITION});
  fct_layout_push(layout);
  FacetSample *first = fct_sample_new(0, 0);
  FacetSample *second = fct_sample_new(1, 0);
  fct_layout_pop();
  EXPECT_EQ(g_fct_new_samples, second);
  // Only the head of the list can be discarded, and the second sample now sits there, so the count
  // stays 2.
  fct_sample_discard_newest(first);  // not the newest: nothing happens
  EXPECT_EQ(g_fct_new_sample_count, 2);
  FacetContext *ctx = sphere_context();
  // The hand-over takes two calls: the first fills the context's count and list, the second
  // installs an empty global list so that the samples have one holder.
  fct_new_samples_take(&ctx->sample_count, &ctx->samples);
  fct_new_samples_install(0, nullptr);
  EXPECT_EQ(ctx->sample_count, 2);
  // Destroying with keep twice frees the samples once.
  fct_context_destroy(ctx, 0, 1);
  // Reading ctx is still valid here because a last argument of 1 keeps the context itself; the
  // final call with 0 releases it.
  EXPECT_EQ(ctx->sample_count, 0);
  EXPECT_EQ(layout->vertex_pool->in_use, 0);
  fct_context_destroy(ctx, 0, 1);
  fct_context_destroy(ctx, 0, 0);
}

// Stores the x coordinate of the evaluated point in the normal as a marker that the callback ran
// on the sample. At (0, 0) it is cos(0) * cos(0) = 1.
void evaluate_corner(FacetContext *ctx, FacetSample *sample) {
  double p[3], du[3], dv[3];
  fct_eval_surface(ctx, sample->u, sample->v, p, du, dv);
  sample->normal[0] = p[0];
}

TEST_F(FacetContextTest, CornerSamplesCarryTheCornersMappedValues) {
  FacetContext *ctx = sphere_context();
  fct_context_set_domain(ctx, {0, 1, 0, 1}, {2, 4, 0, 1}, nullptr);
  FacetSample *samples[4];
  FacetSample *fourth = fct_context_corner_samples(ctx, evaluate_corner, samples);
  EXPECT_EQ(fourth, samples[3]);
  EXPECT_EQ(samples[2]->s, 4.0);
  EXPECT_EQ(samples[2]->t, 1.0);
  EXPECT_EQ(samples[1]->u, 1.0);
  EXPECT_EQ(samples[1]->v, 0.0);
  EXPECT_NEAR(samples[0]->normal[0], 1.0, 1e-12);
  // The corner samples are on the global list too, so they are moved into the context for its
  // destruction to free them.
  fct_new_samples_take(&ctx->sample_count, &ctx->samples);
  fct_new_samples_install(0, nullptr);
  fct_context_destroy(ctx, 0, 0);
}

TEST_F(FacetContextTest, CurveContext) {
  // The fourth argument comes back as curve_class, while word starts at -1 whatever is passed
  // here.
  FacetCurveContext *curve = fct_curve_context_create(nullptr, nullptr, nullptr, 2, 0);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->word, -1);
  EXPECT_EQ(curve->curve_class, 2);
  fct_curve_context_free(curve);
}

}  // namespace
