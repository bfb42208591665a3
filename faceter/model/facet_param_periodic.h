#pragma once
// Parameter operations that keep the boundary segments of a periodic face on one side of its
// seam: which end of the range a parameter sits at, which end a segment's seam point belongs to,
// and bringing a parameter back into the range by whole periods.

#include "runtime/values/interval.h"

// The seam record: the seam value the last segment chose, read by fct_param_wrap.
extern int g_fct_seam_end_set;
extern double g_fct_seam_end_value;

// 1 with *end 0 when u is the range's low end, 1 with *end 1 at the high end (relative
// comparison); else 0.
int fct_param_at_range_end(double u, const Interval &range, int *end);
// For a segment from a_u to b_u: clears the seam record; when one end lies at a range end it is
// moved to the other end if the segment jumps across the seam (a step of at least scale times
// the jump factor), recorded, and 0 returned; with neither end at a range end, 1 when the segment
// jumps, else 0.
int fct_param_seam_end(double *a_u, double *b_u, double scale, const Interval &range);
// t brought into the range by whole periods (a period not above zero clamps to the range); a t
// at a range end takes the recorded seam value.
double fct_param_wrap(double t, double period, const Interval &range);
