// The spline library's frame: hook slots, allocation, start-up tables, tolerances, the at-exit
// list and error reporting.

#include <cstdlib>
#include <new>

#include "splinelib/spline_library.h"

SplAllocHook g_spl_alloc_hook = nullptr;
SplFreeHook g_spl_free_hook = nullptr;
SplErrorHook g_spl_error_hook = nullptr;

int64_t *g_spl_binomial_rows[SPL_BINOMIAL_ROWS];
int g_spl_module_table[256];

double g_spl_tol_point;
double g_spl_tol_point_sq;
double g_spl_tol_point_scaled;
double g_spl_tol_angle;
double g_spl_tol_angle_sq;
double g_spl_tol_cos;
double g_spl_tol_param;
double g_spl_tol_param_sq;
double g_spl_tol_numeric;
double g_spl_tol_numeric_sq;
double g_spl_tol_numeric_scaled;
double g_spl_tol_fit;
double g_spl_tol_param_alt;

SplExitNode *g_spl_exit_head = nullptr;
SplExitNode *g_spl_exit_tail = nullptr;

namespace {

int64_t g_binomial_block[SPL_BINOMIAL_ENTRIES];

// Start-up tolerances, used until the kernel hands over its own.
constexpr double DEFAULT_POINT_TOL = 1.0e-8;
constexpr double DEFAULT_PARAM_TOL = 1.0e-11;
constexpr double DEFAULT_FIT_TOL = 1.0e-6;
// Numeric zero as a multiple of the unit round-off.
constexpr double NUMERIC_FACTOR = 100.0;
// Relative degeneracy threshold as a multiple of the numeric zero.
constexpr double NUMERIC_SCALED_FACTOR = 100.0;
// g_spl_tol_cos = 1 + COS_FACTOR * (scaled numeric + squared angle): just below one.
constexpr double COS_FACTOR = -0.5;
// Scaled copies of the point and numeric tolerances.
constexpr double SCALE_FACTOR = 10.0;

}  // namespace

int spl_startup(SplAllocHook alloc_hook, SplFreeHook free_hook) {
  g_spl_alloc_hook = alloc_hook;
  g_spl_free_hook = free_hook;
  for (int &word : g_spl_module_table) word = 0;
  spl_init_tables();
  // The library's modules keep their state in their own statics and need no initialiser run;
  // the table stays cleared for them.
  return 0;
}

void spl_set_error_hook(SplErrorHook hook) { g_spl_error_hook = hook; }

void spl_init_tables() {
  int64_t *row = g_binomial_block;
  for (int i = 0; i < SPL_BINOMIAL_ROWS; ++i) {
    g_spl_binomial_rows[i] = row;
    row[0] = 1;
    row[i] = 1;
    if (i >= 2) {
      const int64_t *above = g_spl_binomial_rows[i - 1];
      for (int j = 1; j < i; ++j) row[j] = above[j - 1] + above[j];
    }
    row += i + 1;
  }

  // The unit round-off: the first power of two that no longer changes one.
  volatile double u = 1.0;
  volatile double sum;
  do {
    u = u * 0.5;
    sum = 1.0 + u;
  } while (sum != 1.0);
  g_spl_tol_numeric = u * NUMERIC_FACTOR;
  g_spl_tol_numeric_sq = g_spl_tol_numeric * g_spl_tol_numeric;
  g_spl_tol_numeric_scaled = g_spl_tol_numeric * NUMERIC_SCALED_FACTOR;
  g_spl_tol_angle = g_spl_tol_param = DEFAULT_PARAM_TOL;
  g_spl_tol_angle_sq = g_spl_tol_param_sq = DEFAULT_PARAM_TOL * DEFAULT_PARAM_TOL;
  g_spl_tol_point = DEFAULT_POINT_TOL;
  g_spl_tol_point_sq = DEFAULT_POINT_TOL * DEFAULT_POINT_TOL;
  g_spl_tol_point_scaled = DEFAULT_POINT_TOL * SCALE_FACTOR;
  g_spl_tol_fit = g_spl_tol_param_alt = DEFAULT_FIT_TOL;
  g_spl_tol_cos = 1.0 + COS_FACTOR * (g_spl_tol_numeric_scaled + g_spl_tol_angle_sq);
}

void spl_set_tolerances(double point, double angle, double numeric, double fit) {
  g_spl_tol_point = point;
  g_spl_tol_point_sq = point * point;
  g_spl_tol_point_scaled = point * SCALE_FACTOR;
  g_spl_tol_angle = g_spl_tol_param = g_spl_tol_param_alt = angle;
  g_spl_tol_angle_sq = g_spl_tol_param_sq = angle * angle;
  g_spl_tol_numeric = numeric;
  g_spl_tol_numeric_scaled = numeric * SCALE_FACTOR;
  g_spl_tol_fit = fit;
}

void spl_set_tolerances_alt(double point, double angle, double numeric, double fit) {
  spl_set_tolerances(point, angle, numeric, fit);
}

void *spl_alloc(int bytes) {
  void *block = g_spl_alloc_hook != nullptr ? g_spl_alloc_hook(bytes)
                                            : std::malloc(static_cast<size_t>(bytes));
  if (block == nullptr) {
    int status = 0;
    spl_report_error(SPL_ERR_ALLOC, 1, SPL_CAT_ALLOC, 2, &status);
    // The reporter came back (no kernel hook): unwind rather than hand out a null block.
    throw std::bad_alloc();
  }
  return block;
}

int spl_free(void **block, int bytes) {
  if (g_spl_free_hook != nullptr) {
    if (*block != nullptr) g_spl_free_hook(*block, bytes);
  } else {
    std::free(*block);
  }
  *block = nullptr;
  return 0;
}

int spl_error_message_code(int category) {
  switch (category) {
    case 0: return 100011;
    case 901: return 100007;
    case 902: return 100001;
    case 903: return 100009;
    case 904: return 100002;
    case 905: return 100004;
    case 906: return 100008;
    case 907: return 100003;
    case 908: return 100010;
    case 909: return 100005;
    case 910: return 100006;
    default: return 100012;
  }
}

int spl_report_error(int error_number, int, int category, int severity, int *status) {
  if (g_spl_error_hook != nullptr) g_spl_error_hook(spl_error_message_code(category), severity);
  if (status != nullptr) *status = error_number;
  return 0;
}

int spl_at_exit(SplExitCallback callback) {
  auto *node = static_cast<SplExitNode *>(spl_alloc(sizeof(SplExitNode)));
  node->callback = callback;
  node->next = nullptr;
  if (g_spl_exit_tail != nullptr) {
    g_spl_exit_tail->next = node;
  } else {
    g_spl_exit_head = node;
  }
  g_spl_exit_tail = node;
  return 0;
}

int spl_run_at_exit() {
  // A callback may register another: it lands behind the running node and runs too.
  while (g_spl_exit_head != nullptr) {
    SplExitNode *node = g_spl_exit_head;
    node->callback();
    g_spl_exit_head = node->next;
    if (g_spl_exit_head == nullptr) g_spl_exit_tail = nullptr;
    void *block = node;
    spl_free(&block, sizeof(SplExitNode));
  }
  g_spl_exit_tail = nullptr;
  return 0;
}

double spl_binomial(int i, int j) {
  if (i < 0 || i >= SPL_BINOMIAL_ROWS || j < 0 || j > i) return 0.0;
  return static_cast<double>(g_spl_binomial_rows[i][j]);
}
