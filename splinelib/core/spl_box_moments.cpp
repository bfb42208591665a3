// Mass properties of a box (as a solid or as its surface) and its text dump.

#include <cmath>
#include <cstdio>

#include "splinelib/spline_library.h"

SplPrintHook g_spl_print_hook = nullptr;

namespace {

// Central second moment of the box surface along axis i:
// e_i^2 * (3 e_j e_k + e_i (e_j + e_k)) / 6.
constexpr double BOX_FACE_MOMENT = 1.0 / 6.0;
constexpr double BOX_FACE_NORMAL_PAIRS = 3.0;
// Central second moment of a solid slab of width e: V e^2 / 12.
constexpr double BOX_SOLID_MOMENT = 1.0 / 12.0;
constexpr int DUMP_LINE = 96;

void print_line(const char *text) {
  if (g_spl_print_hook != nullptr) g_spl_print_hook(text);
}

void dump_vector(const double *v, int n, const char *name) {
  char line[DUMP_LINE];
  if (v == nullptr) {
    std::snprintf(line, sizeof line, "  %s: (missing)", name);
    print_line(line);
    return;
  }
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "  %s[%d] = %.17g", name, i, v[i]);
    print_line(line);
  }
}

}  // namespace

void spl_box_moments(const SplBox *box, const double *p, int mode, double *out) {
  double e[3], q[3] = {0.0, 0.0, 0.0}, central[3];
  for (int i = 0; i < 3; ++i) e[i] = box->max[i] - box->min[i];
  if (p != nullptr) {
    spl_box_center(box, q, 3);
    spl_vec_sub(q, p, q, 3);
  }
  double measure;
  if (mode == 1 || mode == -1) {
    measure = spl_box_surface_measure(box, 3);
    for (int i = 0; i < 3; ++i) {
      double a = e[(i + 1) % 3], b = e[(i + 2) % 3];
      central[i] = BOX_FACE_MOMENT * e[i] * e[i] * (BOX_FACE_NORMAL_PAIRS * a * b + e[i] * (a + b));
    }
  } else {
    measure = spl_box_volume3(box);
    for (int i = 0; i < 3; ++i) central[i] = measure * e[i] * e[i] * BOX_SOLID_MOMENT;
  }
  out[0] = measure;
  for (int i = 0; i < 3; ++i) out[4 + i] = q[i] * q[i] * measure + central[i];
  for (int i = 0; i < 3; ++i) out[1 + i] = mode > 0 ? q[i] * measure : std::sqrt(out[4 + i]);
  out[7] = q[0] * q[1] * measure;
  out[8] = q[0] * q[2] * measure;
  out[9] = q[1] * q[2] * measure;
}

int spl_box_dump(const SplBox *box, int n) {
  char line[DUMP_LINE];
  std::snprintf(line, sizeof line, "box %p, %d coordinates", static_cast<const void *>(box), n);
  print_line(line);
  if (box == nullptr) {
    print_line("  (no box)");
    print_line("end of box");
    return -1;
  }
  int count = n > 0 ? n : 0;
  dump_vector(box->min, count, "min");
  print_line("  ----");
  dump_vector(box->max, count, "max");
  print_line("end of box");
  return box->min != nullptr && box->max != nullptr && n > 0 ? 0 : -1;
}
