// Writing and reading the spline surface record (layout in spline_surface_record.h).

#include "spline/surfaces/spline_surface_record.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/files/model_file_version.h"
#include "spline/curves/spl_curve_record.h"
#include "spline/curves/spl_record_io.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// Turns a spline surface holder into a flat record and builds a holder again from one. There are
// two head layouts, one led by words and one made of ints, but the knots and points after them are
// the same, so both writers end in write_body and both readers fill a Head and end in read_body.
// The journal functions use the word layout whatever the file version. Values carry no tags, so
// writes and reads must stay in the same order. The reader works out the point count from the
// knots.
const char *const NULL_WORD = "nosurface";
constexpr int NO_SURFACE_CODE = -1;
constexpr int WORD_BUFFER = 257;
constexpr int KNOT_PAIRS_PER_LINE = 5;

// A save version of zero or less counts as not set and falls back to MODEL_FILE_VERSION.
int effective_save_version() { return g_save_version > 0 ? g_save_version : MODEL_FILE_VERSION; }

// Which directions carry weights, as the record says it: one word (from 103) or one int (before).
// Both directions, and neither, keep the forms of earlier files; one direction alone has its own,
// so that a surface rational across one direction only comes back as it was.
struct RationalForm {
  const char *word;
  int code;
  int rational_u;
  int rational_v;
};
// A row's code must equal its index, because read_body picks the row with
// RATIONAL_FORMS[head.rational]. A new row also needs the upper limit of 3 in
// restore_spline_surface raised.
const RationalForm RATIONAL_FORMS[] = {{SPL_RECORD_POLYNOMIAL_WORD, 0, 0, 0},
                                       {SPL_RECORD_RATIONAL_WORD, 1, 1, 1},
                                       {"rational_u", 2, 1, 0},
                                       {"rational_v", 3, 0, 1}};

const RationalForm &rational_form_of(const SplSurface *s) {
  for (const RationalForm &form : RATIONAL_FORMS)
    if ((s->rational_u != 0) == (form.rational_u != 0) && (s->rational_v != 0) == (form.rational_v != 0))
      return form;
  return RATIONAL_FORMS[1];
}

// The stored knots of one direction, walked from the net's origin along u or v.
void write_knots(const SplSurface *s, bool along_u, SplRecordSink &sink) {
  // The points start at first_corner but the knots start earlier: with degree 3 and 2 spans there
  // are 7 stored knots and 5 points in a row, so two nodes before the corner give the record a
  // knot and no point. Starting at the corner would lose them.
  const SplNetNode *origin = s->first_corner;
  while ((along_u ? origin->prev_u : origin->prev_v) != nullptr)
    origin = along_u ? origin->prev_u : origin->prev_v;
  auto knot = [&](const SplNetNode *n) { return along_u ? n->u_knot : n->v_knot; };
  auto next = [&](const SplNetNode *n) { return along_u ? n->next_u : n->next_v; };
  int distinct = 0;
  const double *previous = nullptr;
  // The number of distinct values goes ahead of the pairs, so the nodes are walked once to count
  // and once more to write. Knots 0 0 0 1 2 2 2 come out as 3, then 0 3, 1 1, 2 3. Equality is
  // exact, with no tolerance.
  for (const SplNetNode *n = origin; n != nullptr; n = next(n)) {
    if (previous == nullptr || *knot(n) != *previous) ++distinct;
    previous = knot(n);
  }
  sink.integer(distinct);
  sink.line_break();
  previous = nullptr;
  int multiplicity = 0;
  int written = 0;
  for (const SplNetNode *n = origin; n != nullptr; n = next(n)) {
    if (previous != nullptr && *knot(n) == *previous) {
      ++multiplicity;
      continue;
    }
    if (previous != nullptr) {
      // A value's multiplicity is known only when the next value turns up, so it is written one
      // step late here, and the last one after the loop.
      sink.integer(multiplicity);
      if (++written % KNOT_PAIRS_PER_LINE == 0) sink.line_break();
    }
    sink.real(*knot(n));
    previous = knot(n);
    multiplicity = 1;
  }
  sink.integer(multiplicity);
  sink.line_break();
}

void write_body(const SplineSurfaceData *h, SplRecordSink &sink) {
  const SplSurface *s = h->surface;
  write_knots(s, true, sink);
  write_knots(s, false, sink);
  const bool rational = s->rational_u != 0 || s->rational_v != 0;
  // A negative flag means the stored coordinates are already multiplied by the weight. Dividing
  // puts the plain point in the record: stored 2 4 6 with weight 2 is written as 1 2 3 2. The
  // reader then builds with flags of 0 or 1.
  const bool homogeneous = s->rational_u < 0 || s->rational_v < 0;
  for (const SplNetNode *row = s->first_corner; row != nullptr; row = row->next_v) {
    for (const SplNetNode *n = row; n != nullptr; n = n->next_u) {
      const double w = rational ? n->point[3] : 1.0;
      const double divisor = homogeneous ? w : 1.0;
      for (int i = 0; i < 3; ++i) sink.real(n->point[i] / divisor);
      if (rational) sink.real(w);
    }
    sink.line_break();
  }
}

const char *closure_word(int closure) {
  return SPL_RECORD_CLOSURE_WORDS[spl_closure_to_library(closure)];
}

void write_named(const SplineSurfaceData *h, SplRecordSink &sink) {
  if (h == nullptr || h->surface == nullptr) {
    sink.word(NULL_WORD);
    return;
  }
  const SplSurface *s = h->surface;
  sink.word(rational_form_of(s).word);
  sink.integer(s->degree_u);
  sink.integer(s->degree_v);
  sink.word(closure_word(h->closure_u));
  sink.word(closure_word(h->closure_v));
  sink.integer(s->boundary_flags_u);
  sink.integer(s->boundary_flags_v);
  write_body(h, sink);
}

struct Head {
  int form = 0;
  int degree_u = 0;
  int degree_v = 0;
  // Stays -1 when the head has no span counts, as in the word layout; read_body then skips the
  // comparison with the knots.
  int spans_u = -1;
  int spans_v = -1;
  int rational = 0;  // the record's code of RATIONAL_FORMS
  int closure_u = 0;
  int closure_v = 0;
  int flags_u = 0;
  int flags_v = 0;
};

// Stored knots expanded by their multiplicities; the span count they give.
int read_knots(int degree, SplRecordSource &source, std::vector<double> &knots) {
  const int distinct = source.integer();
  if (distinct < 2) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  for (int i = 0; i < distinct; ++i) {
    const double value = source.real();
    const int multiplicity = source.integer();
    if (!std::isfinite(value) || multiplicity < 1 || multiplicity > degree + 1)
      raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    // Repeats belong in the multiplicity, so an equal value is refused like a falling one.
    if (!knots.empty() && !(value > knots.back())) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    for (int k = 0; k < multiplicity; ++k) knots.push_back(value);
  }
  // Solves the stored knot count, spans + 2 degree - 1, for the spans: degree 3 with 7 knots gives
  // 7 - 6 + 1 = 2. Doubling an inner knot makes 8 knots and 3 spans, so spans of zero length are
  // counted too.
  const long spans = static_cast<long>(knots.size()) - 2L * degree + 1;
  if (spans < 1) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  return static_cast<int>(spans);
}

int closure_from_word(const char *word) {
  // The index found is the number the int layout stores for the same closure, so both layouts fill
  // Head alike.
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(word, SPL_RECORD_CLOSURE_WORDS[i]) == 0) return i;
  raise_error(MSG_SPLINE_CURVE_BAD_CLOSURE_WORD);
}

SplineSurfaceData *read_body(Head &head, SplRecordSource &source) {
  if (head.degree_u < 1 || head.degree_u > SPL_RECORD_MAX_DEGREE || head.degree_v < 1 ||
      head.degree_v > SPL_RECORD_MAX_DEGREE)
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  if ((head.flags_u & ~3) != 0 || (head.flags_v & ~3) != 0)
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  std::vector<double> u_knots;
  std::vector<double> v_knots;
  const int spans_u = read_knots(head.degree_u, source, u_knots);
  const int spans_v = read_knots(head.degree_v, source, v_knots);
  if ((head.spans_u >= 0 && head.spans_u != spans_u) ||
      (head.spans_v >= 0 && head.spans_v != spans_v))
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  // One row has spans plus degree points: degree 3 with 2 spans in u and degree 1 with 1 span in v
  // make 5 * 2 = 10.
  const long count = static_cast<long>(spans_u + head.degree_u) * (spans_v + head.degree_v);
  // Taken as they arrive: a damaged count meets the end of the input before it sizes anything.
  std::vector<double> points;
  std::vector<double> weights;
  for (long i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) points.push_back(source.real());
    weights.push_back(head.rational != 0 ? source.real() : 1.0);
  }
  const RationalForm &form = RATIONAL_FORMS[head.rational];
  // The surface is told only open or not open; the holder made at the end gets the full closure
  // code, which still tells closed from periodic.
  const int library_u = spl_closure_to_library(head.closure_u) != 0 ? 1 : 0;
  const int library_v = spl_closure_to_library(head.closure_v) != 0 ? 1 : 0;
  SplSurface *s =
      spl_surf_from_arrays_weighted(3, head.form, head.degree_u, head.degree_v, spans_u, spans_v, 0,
                                    0, form.rational_u, form.rational_v, points.data(), weights.data(),
                                    library_u, library_v, u_knots.data(), v_knots.data());
  if (s == nullptr) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  s->closure_u = library_u;
  s->closure_v = library_v;
  s->boundary_flags_u = head.flags_u;
  s->boundary_flags_v = head.flags_v;
  return SplineSurfaceData::make(s, head.closure_u, head.closure_v);
}

SplineSurfaceData *read_named(SplRecordSource &source) {
  char word[WORD_BUFFER];
  source.word(word, WORD_BUFFER);
  if (std::strcmp(word, NULL_WORD) == 0) return nullptr;
  Head head;
  head.rational = -1;
  for (const RationalForm &form : RATIONAL_FORMS)
    if (std::strcmp(word, form.word) == 0) head.rational = form.code;
  if (head.rational < 0) raise_error(MSG_SPLINE_CURVE_BAD_FORM_WORD);
  head.degree_u = source.integer();
  head.degree_v = source.integer();
  source.word(word, WORD_BUFFER);
  head.closure_u = closure_from_word(word);
  source.word(word, WORD_BUFFER);
  head.closure_v = closure_from_word(word);
  head.flags_u = source.integer();
  head.flags_v = source.integer();
  return read_body(head, source);
}

}  // namespace

void save_spline_surface(const SplineSurfaceData *h) {
  SplRecordSink sink;
  if (effective_save_version() >= MODEL_FILE_VERSION_NAMED_DEFS) {
    write_named(h, sink);
    return;
  }
  if (h == nullptr || h->surface == nullptr) {
    ms_write_int(NO_SURFACE_CODE);
    return;
  }
  const SplSurface *s = h->surface;
  ms_write_int(0);
  ms_write_int(s->form);
  ms_write_int(3);
  ms_write_int(s->degree_u);
  ms_write_int(s->degree_v);
  ms_write_int(s->span_count_u);
  ms_write_int(s->span_count_v);
  ms_write_int(rational_form_of(s).code);
  ms_write_int(spl_closure_to_library(h->closure_u));
  ms_write_int(spl_closure_to_library(h->closure_v));
  ms_write_int(s->boundary_flags_u);
  ms_write_int(s->boundary_flags_v);
  write_body(h, sink);
}

SplineSurfaceData *restore_spline_surface() {
  SplRecordSource source;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) return read_named(source);
  if (ms_read_int() == NO_SURFACE_CODE) return nullptr;
  Head head;
  head.form = ms_read_int();
  const int dimension = ms_read_int();
  head.degree_u = ms_read_int();
  head.degree_v = ms_read_int();
  head.spans_u = ms_read_int();
  head.spans_v = ms_read_int();
  head.rational = ms_read_int();
  head.closure_u = ms_read_int();
  head.closure_v = ms_read_int();
  head.flags_u = ms_read_int();
  head.flags_v = ms_read_int();
  if (dimension != 3) raise_error(MSG_SPLINE_CURVE_DIMENSION);
  // These limits have to hold before read_body runs: it uses rational as a table index, and it
  // would take a negative span count as not stored and skip the check against the knots.
  if (head.spans_u < 1 || head.spans_v < 1 || head.rational < 0 || head.rational > 3 ||
      head.closure_u < 0 || head.closure_u > 2 || head.closure_v < 0 || head.closure_v > 2)
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  // The library's work forms belong to its pools; a file carries only general surfaces.
  head.form = 0;
  return read_body(head, source);
}

// A null holder is written too, as the null word, which journal_read_spline_surface gives back as
// a null pointer.
TextWriter *journal_write_spline_surface(const SplineSurfaceData *h, TextWriter *writer) {
  SplRecordSink sink;
  sink.writer = writer;
  write_named(h, sink);
  return writer;
}

SplineSurfaceData *journal_read_spline_surface(TextReader *reader) {
  SplRecordSource source;
  source.reader = reader;
  return read_named(source);
}

void SplineSurfaceData::save(const SplineSurfaceData *holder) { save_spline_surface(holder); }
SplineSurfaceData *SplineSurfaceData::restore() { return restore_spline_surface(); }
