// Box moments against closed-form integrals, and the box dump through the print hook.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "splinelib/spline_library.h"

namespace {

// The hook receives only the line, with no context argument, so the collected lines have to live
// in a global.
std::vector<std::string> g_printed;
void collect_line(const char *line) { g_printed.emplace_back(line); }

// Redirects the library's print hook into g_printed for the lifetime of the object. The destructor
// restores the old hook even when a failed ASSERT leaves the test early.
struct PrintCapture {
  // Member initialisers run before the constructor body, so this still reads the hook that was set
  // before the swap.
  SplPrintHook saved = g_spl_print_hook;
  PrintCapture() {
    g_printed.clear();
    g_spl_print_hook = collect_line;
  }
  ~PrintCapture() { g_spl_print_hook = saved; }
};

// The box holds pointers into the fixture's own arrays, not coordinates of its own.
struct BoxMomentsTest : testing::Test {
  double lo[3] = {0, 0, 0}, hi[3] = {2, 3, 4};
  SplBox box{lo, hi};
};

}  // namespace

TEST_F(BoxMomentsTest, SolidAndSurfaceAboutAPoint) {
  const double origin[3] = {0, 0, 0};
  // Extents 2, 3, 4 with the centre at (1, 1.5, 2) from the origin.
  // Solid: V = 24, central V e_i^2 / 12 = 8, 18, 32.
  // Surface: A = 52, central e_i^2 e_j e_k / 2 + e_i^3 (e_j + e_k) / 6 = 100/3, 63, 304/3.
  const double a = 52.0;
  // In each sum the first term comes from the two faces normal to the axis, the second from the
  // four side faces. For x: 2 * 12 * 1^2 = 24, plus 8 * 7 / 6, gives 100/3.
  const double face[3] = {24.0 + 8.0 * 7.0 / 6.0, 36.0 + 27.0, 48.0 + 64.0 * 5.0 / 6.0};
  const double q[3] = {1.0, 1.5, 2.0};
  // Slots of expect: the measure, three first moments, three second moments, then the products xy,
  // xz and yz. Modes 2 and 0 are solid, 1 and -1 surface; 0 and -1 put the square roots of the
  // second moments in slots 1 to 3. Solid x: 8 + 24 * 1^2 = 32.
  struct Case { int mode; double expect[10]; };
  const Case cases[] = {
      {2, {24, 24, 36, 48, 32, 72, 128, 36, 48, 72}},
      {0, {24, std::sqrt(32.0), std::sqrt(72.0), std::sqrt(128.0), 32, 72, 128, 36, 48, 72}},
      {1, {a, a * q[0], a * q[1], a * q[2], a * q[0] * q[0] + face[0], a * q[1] * q[1] + face[1],
           a * q[2] * q[2] + face[2], a * q[0] * q[1], a * q[0] * q[2], a * q[1] * q[2]}},
      {-1, {a, std::sqrt(a * q[0] * q[0] + face[0]), std::sqrt(a * q[1] * q[1] + face[1]),
            std::sqrt(a * q[2] * q[2] + face[2]), a * q[0] * q[0] + face[0],
            a * q[1] * q[1] + face[1], a * q[2] * q[2] + face[2], a * q[0] * q[1],
            a * q[0] * q[2], a * q[1] * q[2]}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    double out[10];
    spl_box_moments(&box, origin, c.mode, out);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], c.expect[i], 1e-12) << i;
  }
}

TEST_F(BoxMomentsTest, WithoutPointMomentsAreCentral) {
  double out[10];
  spl_box_moments(&box, nullptr, 2, out);
  // About the centre the first moments and the products cancel by symmetry, which leaves the
  // volume and the central second moments.
  const double expect[10] = {24, 0, 0, 0, 8, 18, 32, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expect[i], 1e-12) << i;
  // About the centre the result equals the one without a point.
  const double centre[3] = {1, 1.5, 2};
  double about[10];
  spl_box_moments(&box, centre, 1, about);
  spl_box_moments(&box, nullptr, 1, out);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], about[i], 1e-12) << i;
  // A unit cube surface: each axis 2 * 1/4 (normal faces) + 4 * 1/12 (side faces).
  double ulo[3] = {-0.5, -0.5, -0.5}, uhi[3] = {0.5, 0.5, 0.5};
  SplBox cube{ulo, uhi};
  spl_box_moments(&cube, nullptr, -1, out);
  EXPECT_NEAR(out[0], 6.0, 1e-15);
  EXPECT_NEAR(out[4], 5.0 / 6.0, 1e-15);
  EXPECT_NEAR(out[1], std::sqrt(5.0 / 6.0), 1e-15);
}

TEST_F(BoxMomentsTest, DumpPrintsBothCornersAndReportsMissingParts) {
  {
    PrintCapture capture;
    EXPECT_EQ(spl_box_dump(&box, 3), 0);
    // Header, three minima, separator, three maxima, closing line.
    ASSERT_EQ(g_printed.size(), 9u);
    EXPECT_NE(g_printed[1].find('0'), std::string::npos);
    EXPECT_NE(g_printed[7].find('4'), std::string::npos);
  }
  struct Case { SplBox *box; int n; };
  SplBox no_min{nullptr, hi};
  const Case bad[] = {{nullptr, 3}, {&no_min, 3}, {&box, 0}};
  for (const Case &c : bad) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    // A fresh capture clears the lines for each case, so the check below sees only the message of
    // this call.
    PrintCapture capture;
    EXPECT_EQ(spl_box_dump(c.box, c.n), -1);
    EXPECT_FALSE(g_printed.empty());
  }
  SplPrintHook saved = g_spl_print_hook;
  // With no hook set the dump still reports success. PrintCapture would install a hook, so the
  // swap is done by hand here.
  g_spl_print_hook = nullptr;
  EXPECT_EQ(spl_box_dump(&box, 2), 0);
  g_spl_print_hook = saved;
}
