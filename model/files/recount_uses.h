#pragma once
// The switch that decides whether the use counts of use-counted classes travel with them. While it
// is 0 the counts are written, read and copied, and the holders' pointer fix-ups store plain
// pointers; while it is non-zero the counts are neither written, read nor copied, and the holders'
// fix-ups rebuild them through their counting setters. A file must be read with the value it was
// written with.

extern int g_recount_uses;
