#pragma once
// The model-file and journal record of a spline surface holder.
//
// Version 103 and later (and the journal, always this form):
//   name   the null word "nosurface" (the record ends), or "polynomial", "rational" (weights
//          across both directions), "rational_u" or "rational_v" (across that one alone)
//   int    degree u, int degree v
//   name   closure u, name closure v: "open", "closed" or "periodic" (the holder's closures)
//   int    boundary-flag word u, int boundary-flag word v
//   knots  u, then v: int N distinct values, then N pairs (double value, int multiplicity),
//          the stored knots (the vector without its outermost value at each end): the
//          multiplicities add up to span count + 2 degree - 1 in that direction
//   points row by row, u running fastest: x, y, z and, when rational, the weight apart
// Before 103: int -1 (no surface; the record ends) or 0, int form, int dimension (3), degree u,
// degree v, span count u, span count v, rational (0 none, 1 both directions, 2 u alone, 3 v
// alone), closure u and v (0, 1, 2), flag
// words u and v, then the same knots and points.
// Reading checks what a damaged file can carry (degrees 1 to SPL_RECORD_MAX_DEGREE, counts and
// multiplicities positive and consistent, knots increasing): 102001, or the stream's own error
// where the data ends; the points are taken as they arrive, so no count sizes an allocation.

class TextWriter;
class TextReader;
struct SplineSurfaceData;

void save_spline_surface(const SplineSurfaceData *holder);
SplineSurfaceData *restore_spline_surface();
TextWriter *journal_write_spline_surface(const SplineSurfaceData *holder, TextWriter *writer);
SplineSurfaceData *journal_read_spline_surface(TextReader *reader);
