#pragma once
// The kernel's version (major, minor, point) and its built-in identification data. Major and
// minor also give the version of the model files and journals this kernel writes.

#include <cstdio>

constexpr int KERNEL_VERSION_MAJOR = 1;
constexpr int KERNEL_VERSION_MINOR = 5;
constexpr int KERNEL_VERSION_POINT = 2;

extern "C" {
int version_major();
int version_minor();
int version_point();
// major * 100 + minor: the model-file and journal version.
int version_file_number();
// The build text (at most 27 characters), or null when there is none.
const char *build_text();
// 0: no build number.
int build_number();
// Zero-terminated lists of integers.
const int *build_list();
const int *version_list_a();
const int *version_list_b();
const int *version_list_c();
// The three numbers, the build number when it is not 0, the build text when there is one, and an
// end line. A null stream prints nothing, as for every printer here.
void version_print(FILE *stream);
// A heading, then each value, or a line saying the list is empty.
void build_list_print(FILE *stream);
// Each value of the list up to its 0 entry; nothing for an empty list.
void version_list_a_print(FILE *stream);
void version_list_b_print(FILE *stream);
void version_list_c_print(FILE *stream);
}
