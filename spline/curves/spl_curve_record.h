#pragma once
// The record of one spline library curve in the model file, the journal and the debug stream,
// for both holder dimensions.
//
// Model file, version 103 and later: name (null word: no curve, the record ends; else the
// rational or polynomial word), int degree, name closure word (open, closed, periodic). Before
// 103: int -1 for no curve (the record ends) or 0, then int form, dimension, degree, span count,
// rational flag, library closure. Every version then: int N distinct knot values, line break,
// N pairs (double value, int multiplicity) with a line break after every fifth pair and after
// the last, then per control point its coordinates (divided by the weight for homogeneous
// storage) and, when rational, its weight, each point ended by a line break. The
// multiplicities add up to span count + 2 degree - 1. The journal form is the version 103
// sequence separated by white space.
//
// Reading checks everything a damaged file can carry: a degree outside 1 to
// SPL_RECORD_MAX_DEGREE, a knot count or multiplicity that is not positive, a multiplicity above
// degree + 1, knots not increasing, or a span count below 1 or disagreeing with the head raise
// 102001; nothing is allocated by a count before the data behind it has been read.

#include <cstdio>

struct SplCurve;
class TextWriter;
class TextReader;

// The highest degree a restored curve may have: the library's work areas end there.
constexpr int SPL_RECORD_MAX_DEGREE = 25;

// The five words of the record.
extern const char *const SPL_RECORD_NULL_WORD;
extern const char *const SPL_RECORD_RATIONAL_WORD;
extern const char *const SPL_RECORD_POLYNOMIAL_WORD;
extern const char *const SPL_RECORD_CLOSURE_WORDS[3];

// Writes the record to the current ModelStream at g_save_version.
void save_spl_curve(const SplCurve *curve, int dimension);
// Reads a record written at g_restore_version; null for the no-curve record. 102002 for a
// dimension other than the one asked for (before 103), 102007 for an unknown first word, 102008
// for an unknown closure word, 102001 for inconsistent counts.
SplCurve *restore_spl_curve(int dimension);
TextWriter *journal_write_spl_curve(const SplCurve *curve, int dimension, TextWriter *writer);
// As restore_spl_curve from the journal text; 102001 also for text that ends inside the record.
SplCurve *journal_read_spl_curve(int dimension, TextReader *reader);
// Human-readable print; nothing for a null stream.
void debug_print_spl_curve(const SplCurve *curve, int dimension, const char *title, FILE *stream);
