/*
 * Answers queries about the kernel's version and build from compile-time constants, and prints
 * them as text. The list queries hand out pointers to static arrays ending in 0, which callers
 * read but must not free. The list printers walk those same arrays through one bounded helper.
 * Nothing here changes at run time, so calls may come in any order.
 */
#include "runtime/startup/version_report.h"

// Room for each list's values and its ending 0.
constexpr int VERSION_LIST_A_CAPACITY = 153;
constexpr int VERSION_LIST_B_CAPACITY = 131;
constexpr int VERSION_LIST_C_CAPACITY = 8;

static const char g_build_text[] = "kernel 1.5.2 x86-64";
// sizeof counts the ending null character, hence the 1 taken off: the present text has 19
// characters.
static_assert(sizeof g_build_text - 1 <= 27, "the build text holds at most 27 characters");
static const int g_build_number = 0;

// A lone 0 makes this list empty, so build_list_print takes its early return.
static const int g_build_list[] = {0};
// The model-file versions this kernel reads, oldest first.
static const int g_version_list_a[VERSION_LIST_A_CAPACITY + 1] = {100, 101, 102, 103, 104, 105, 0};
// The journal versions this kernel replays.
static const int g_version_list_b[VERSION_LIST_B_CAPACITY + 1] = {105, 0};
// The kernel's own version numbers.
static const int g_version_list_c[VERSION_LIST_C_CAPACITY + 1] = {KERNEL_VERSION_MAJOR, KERNEL_VERSION_MINOR,
                                                                  KERNEL_VERSION_POINT, 0};

extern "C" {

int version_major() { return KERNEL_VERSION_MAJOR; }
int version_minor() { return KERNEL_VERSION_MINOR; }
int version_point() { return KERNEL_VERSION_POINT; }
// Version 1.5 gives 105, the last entry of g_version_list_a and the only one of g_version_list_b.
// The minor must stay below 100 to keep numbers distinct: 1.100 and 2.0 would both give 200.
int version_file_number() { return version_major() * 100 + version_minor(); }
const char *build_text() { return g_build_text[0] != '\0' ? g_build_text : nullptr; }
int build_number() { return g_build_number; }
const int *build_list() { return g_build_list; }
const int *version_list_a() { return g_version_list_a; }
const int *version_list_b() { return g_version_list_b; }
const int *version_list_c() { return g_version_list_c; }

void version_print(FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "kernel version %d.%d.%d\n", version_major(), version_minor(), version_point());
  if (build_number() != 0) std::fprintf(stream, "build number %d\n", build_number());
  if (build_text() != nullptr) std::fprintf(stream, "build %s\n", build_text());
  std::fprintf(stream, "end of version report\n");
}

}  // extern "C"

// The lists end with their 0 entry; the capacity bounds the walk all the same.
static void version_values_print(const int *values, int capacity, FILE *stream) {
  // The bound is tested before the element is read. For the three version lists it counts values
  // only, as their arrays hold one more element for the 0.
  for (int i = 0; i < capacity && values[i] != 0; ++i) std::fprintf(stream, "  %d\n", values[i]);
}

extern "C" {

void build_list_print(FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "build list:\n");
  if (g_build_list[0] == 0) {
    std::fprintf(stream, "  (empty)\n");
    return;
  }
  version_values_print(g_build_list, static_cast<int>(sizeof g_build_list / sizeof g_build_list[0]), stream);
}

void version_list_a_print(FILE *stream) {
  if (stream != nullptr) version_values_print(g_version_list_a, VERSION_LIST_A_CAPACITY, stream);
}
void version_list_b_print(FILE *stream) {
  if (stream != nullptr) version_values_print(g_version_list_b, VERSION_LIST_B_CAPACITY, stream);
}
void version_list_c_print(FILE *stream) {
  if (stream != nullptr) version_values_print(g_version_list_c, VERSION_LIST_C_CAPACITY, stream);
}

}  // extern "C"
