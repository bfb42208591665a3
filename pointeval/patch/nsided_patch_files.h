#pragma once
// The model-file record and the journal text of an n-sided patch and of its sides. Neither form
// keeps the approximating spline: a restored patch is fitted afresh, on the saved grid with the
// saved deviation when the saved patch had a spline.

#include "model/files/shared_def.h"
#include "pointeval/patch/nsided_patch.h"

class NSidedPatch;
class PatchSide;
class TextReader;
class TextWriter;

// The most sides a file may give a patch: the tables hold n^2 (n + 1) / 2 doubles, so a larger
// count read from a damaged file is refused before anything is allocated.
constexpr int NSIDED_PATCH_SIDE_LIMIT = 64;
// The largest sample grid a file may ask the re-fit of a restored patch for: the largest the
// fit itself grows to.
constexpr int NSIDED_PATCH_GRID_LIMIT = NSIDED_PATCH_LARGEST_FIT_GRID;
// The fit tolerance written for a patch without approximating spline; reading it back fits to it.
constexpr double NSIDED_PATCH_DEFAULT_FIT_TOLERANCE = 1e-4;
// The side kinds as the files write them.
constexpr int PATCH_SIDE_KIND_PARAM_CURVE = 0;
constexpr int PATCH_SIDE_KIND_CURVE = 1;
constexpr int PATCH_SIDE_KIND_ARC = 2;

// The side's record: kind, factor and the kind's fields (to the current model stream).
void patch_side_save(const PatchSide *side);
// A new side read from the current model stream: 24004 for a kind other than 0, 1 or 2.
PatchSide *patch_side_restore();
// The same in journal text.
TextWriter *patch_side_write_text(TextWriter *writer, const PatchSide *side);
PatchSide *patch_side_read_text(TextReader *reader);

// A new patch read from the current model stream (a side count outside 3..NSIDED_PATCH_SIDE_LIMIT
// gives 24001 or 24002), fitted (24005 when the fit fails); and the same from journal text after
// the class name.
NSidedPatch *nsided_patch_restore_new();
NSidedPatch *nsided_patch_make_from_text(TextReader *reader);

extern DefClassNode g_nsided_patch_class_node;
