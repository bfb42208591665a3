// Writing and reading the spline curve record in the model file and the journal, and its debug
// print. One walk writes both encodings through a small sink, one reads both through a source.

#include "spline/curves/spl_curve_record.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/spl_record_io.h"
#include "splinelib/spline_library.h"

// Saves, restores and prints one spline curve. Both writers put out a head and then share
// write_body; both readers fill a RecordHead and pass it to read_body, which checks the counts
// before it builds the curve. The model file has a numeric head or a word head depending on the
// version, while the journal uses the word head at every version. Items carry no labels, so writer
// and reader must keep exactly the same order.
const char *const SPL_RECORD_NULL_WORD = "nocurve";
const char *const SPL_RECORD_RATIONAL_WORD = "rational";
const char *const SPL_RECORD_POLYNOMIAL_WORD = "polynomial";
const char *const SPL_RECORD_CLOSURE_WORDS[3] = {"open", "closed", "periodic"};

namespace {

constexpr int KNOT_PAIRS_PER_LINE = 5;
// Longest word the reader takes (a longer one is no word of the record).
constexpr int WORD_BUFFER = 257;
constexpr int NO_CURVE_CODE = -1;

// Destroys a curve under construction when reading unwinds.
struct CurveUnderConstruction {
  SplCurve *curve = nullptr;
  ~CurveUnderConstruction() { spl_curve_destroy(&curve); }
  // Hands the curve over and clears the field, so that the destructor does not destroy what the
  // caller now owns.
  SplCurve *release() {
    SplCurve *c = curve;
    curve = nullptr;
    return c;
  }
};

// A save version of zero or below stands for the current one.
int effective_save_version() { return g_save_version > 0 ? g_save_version : MODEL_FILE_VERSION; }

// Doubles stored per control point: a 3-D rational curve has 4, whichever sign its rational flag
// has.
int width_of(const SplCurve *curve) { return curve->dimension + (curve->rational != 0 ? 1 : 0); }

// Walks the knot nodes twice, because the number of distinct knots has to stand before the first
// pair.
void write_body(const SplCurve *curve, int dimension, SplRecordSink &sink, bool journal) {
  int distinct = 0;
  const double *previous = nullptr;
  for (const SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
    // Runs are told apart by address, not by value. The nodes of a multiple knot must share one
    // double: two doubles of equal value would go out as two pairs, which read_body refuses as not
    // increasing.
    if (n->knot != previous) ++distinct;
    previous = n->knot;
  }
  sink.integer(distinct);
  if (!journal) sink.line_break();
  int written = 0;
  int multiplicity = 0;
  previous = nullptr;
  for (const SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
    if (n->knot == previous) {
      ++multiplicity;
      continue;
    }
    // A pair is finished only when the next value turns up. A cubic with one span and the knots 0
    // 0 0 1 1 1 gives the count 2 and then 0 3 1 3.
    if (previous != nullptr) {
      sink.integer(multiplicity);
      if (++written % KNOT_PAIRS_PER_LINE == 0) sink.line_break();
    }
    sink.real(*n->knot);
    previous = n->knot;
    multiplicity = 1;
  }
  // The last run has no successor to finish it. With exactly five pairs the loop has counted four,
  // so the break below does not double one made there.
  sink.integer(multiplicity);
  sink.line_break();
  // A curve of lower dimension is filled up with zeros and one of higher dimension is cut, so each
  // point matches the record's dimension.
  const int n_coords = dimension < curve->dimension ? dimension : curve->dimension;
  // Points start at first_node, knots at spl_curve_first_node: with degree 3 and 2 spans the pairs
  // stand for 7 knots, but 5 points follow.
  for (const SplCurveNode *n = curve->first_node; n != nullptr; n = n->next) {
    const double w = curve->rational != 0 ? n->point[curve->dimension] : 1.0;
    // A negative flag means the coordinates are stored multiplied by the weight: 6 4 2 with weight
    // 2 goes out as 3 2 1 and then 2.
    const double divisor = curve->rational < 0 ? w : 1.0;
    for (int i = 0; i < n_coords; ++i) sink.real(n->point[i] / divisor);
    for (int i = n_coords; i < dimension; ++i) sink.real(0.0);
    if (curve->rational != 0) sink.real(w);
    if (!journal) sink.line_break();
  }
  if (journal) sink.line_break();
}

// This head holds neither form nor span count. On reading, the form falls back to SPL_FORM_GENERAL
// and the span count comes from the multiplicities.
void write_named_head(const SplCurve *curve, SplRecordSink &sink) {
  sink.word(curve->rational != 0 ? SPL_RECORD_RATIONAL_WORD : SPL_RECORD_POLYNOMIAL_WORD);
  sink.integer(curve->degree);
  // A closure without a word is written as open, which also keeps the index inside the array.
  const int closure = curve->closure >= 0 && curve->closure <= 2 ? curve->closure : 0;
  sink.word(SPL_RECORD_CLOSURE_WORDS[closure]);
}

// A curve without nodes is written as the null record and so comes back as a null pointer.
bool has_data(const SplCurve *curve) { return curve != nullptr && curve->first_node != nullptr; }

// The record's head as read, with the parts a version 103 head leaves out at their defaults.
struct RecordHead {
  int form = SPL_FORM_GENERAL;
  int degree = 0;
  int span_count = -1;  // -1: not in the head
  int rational = 0;
  int closure = 0;
};

// Reads knots and points after the head; the curve or an error.
SplCurve *read_body(const RecordHead &head, int dimension, SplRecordSource &source) {
  // Comes first because the multiplicity limit and the span count below are both worked out from
  // the degree.
  if (head.degree < 1 || head.degree > SPL_RECORD_MAX_DEGREE)
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  const int distinct = source.integer();
  // Even a single span needs two different end knots.
  if (distinct < 2) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  // The pairs grow only as they are read, so a damaged count meets the end of the input
  // before it can size anything.
  std::vector<double> values;
  std::vector<int> multiplicities;
  long total = 0;
  for (int i = 0; i < distinct; ++i) {
    const double value = source.real();
    const int multiplicity = source.integer();
    if (!std::isfinite(value) || multiplicity < 1 || multiplicity > head.degree + 1)
      raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    // Equal values are refused too: a repeated knot belongs in the multiplicity of one pair, since
    // each pair becomes one shared double below.
    if (!values.empty() && !(value > values.back())) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    values.push_back(value);
    multiplicities.push_back(multiplicity);
    total += multiplicity;
  }
  // Solves total = spans + 2 * degree - 1 for the spans. Degree 3 with multiplicities 3, 1, 3 has
  // a total of 7 and gives 2 spans.
  const long span_count = total - 2L * head.degree + 1;
  if (span_count < 1) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  if (head.span_count >= 0 && span_count != head.span_count)
    raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  // From here on an error, such as journal text ending among the points, destroys the half-built
  // curve.
  CurveUnderConstruction made;
  made.curve = spl_curve_create(dimension, nullptr, nullptr, head.form, head.degree,
                                static_cast<int>(span_count), head.rational, head.closure);
  // Links the curve to itself as a ring of one.
  made.curve->next = made.curve->prev = made.curve;
  SplCurveNode *node = spl_curve_first_node(made.curve);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // One double per distinct value, shared by all nodes of its run; write_body depends on this
    // sharing when it counts knots.
    double *knot = spl_knot_create(values[i]);
    for (int k = 0; k < multiplicities[i] && node != nullptr; ++k, node = node->next)
      node->knot = knot;
  }
  const int width = width_of(made.curve);
  for (SplCurveNode *n = made.curve->first_node; n != nullptr; n = n->next)
    for (int i = 0; i < width; ++i) n->point[i] = source.real();
  spl_curve_box(made.curve);
  // Ownership passes on only now, after the last read that can fail.
  return made.release();
}

// The version 103 head after its first word; null for the null word.
bool read_named_head(SplRecordSource &source, RecordHead &head) {
  char word[WORD_BUFFER];
  source.word(word, WORD_BUFFER);
  if (std::strcmp(word, SPL_RECORD_NULL_WORD) == 0) return false;
  if (std::strcmp(word, SPL_RECORD_POLYNOMIAL_WORD) == 0) {
    head.rational = 0;
  } else if (std::strcmp(word, SPL_RECORD_RATIONAL_WORD) == 0) {
    // The flag is 1 for both kinds of rational storage, as write_body has already divided the
    // weight out.
    head.rational = 1;
  } else {
    raise_error(MSG_SPLINE_CURVE_BAD_FORM_WORD);
  }
  head.degree = source.integer();
  source.word(word, WORD_BUFFER);
  // Stays -1 when no word matches, which the test after the loop turns into an error.
  head.closure = -1;
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(word, SPL_RECORD_CLOSURE_WORDS[i]) == 0) {
      head.closure = i;
      break;
    }
  if (head.closure < 0) raise_error(MSG_SPLINE_CURVE_BAD_CLOSURE_WORD);
  return true;
}

}  // namespace

void save_spl_curve(const SplCurve *curve, int dimension) {
  SplRecordSink sink;
  if (effective_save_version() >= MODEL_FILE_VERSION_NAMED_DEFS) {
    if (!has_data(curve)) {
      ms_write_name(SPL_RECORD_NULL_WORD);
      return;
    }
    write_named_head(curve, sink);
  } else {
    if (!has_data(curve)) {
      ms_write_int(NO_CURVE_CODE);
      return;
    }
    // Any value but NO_CURVE_CODE tells the reader that a curve follows.
    ms_write_int(0);
    ms_write_int(curve->form);
    ms_write_int(dimension);
    ms_write_int(curve->degree);
    ms_write_int(curve->span_count);
    // The body always holds the coordinates with the weight apart, which flag 1 describes:
    // writing -1 here would make a reader multiply them in again.
    ms_write_int(curve->rational != 0 ? 1 : 0);
    ms_write_int(curve->closure);
  }
  write_body(curve, dimension, sink, false);
}

SplCurve *restore_spl_curve(int dimension) {
  SplRecordSource source;
  RecordHead head;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    if (!read_named_head(source, head)) return nullptr;
  } else {
    if (ms_read_int() == NO_CURVE_CODE) return nullptr;
    head.form = ms_read_int();
    const int dimension_read = ms_read_int();
    head.degree = ms_read_int();
    head.span_count = ms_read_int();
    const int rational = ms_read_int();
    head.closure = ms_read_int();
    if (dimension_read != dimension) raise_error(MSG_SPLINE_CURVE_DIMENSION);
    // A negative span count must not reach read_body, where it would mean that the head had none
    // and would switch off the comparison.
    if (head.span_count < 1 || rational < -1 || rational > 1)
      raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    // Every writer puts the weight apart from the coordinates, whatever flag it wrote.
    head.rational = rational != 0 ? 1 : 0;
    // The library's work forms belong to its pools; a file carries only the kernel's forms.
    if (head.form < SPL_FORM_GENERAL || head.form > SPL_FORM_HYPERBOLIC)
      head.form = SPL_FORM_GENERAL;
  }
  return read_body(head, dimension, source);
}

// Uses the word head whatever g_save_version says, so journal_read_spl_curve needs no version
// either.
TextWriter *journal_write_spl_curve(const SplCurve *curve, int dimension, TextWriter *writer) {
  SplRecordSink sink;
  sink.writer = writer;
  if (!has_data(curve)) {
    sink.word(SPL_RECORD_NULL_WORD);
    return writer;
  }
  write_named_head(curve, sink);
  write_body(curve, dimension, sink, true);
  return writer;
}

SplCurve *journal_read_spl_curve(int dimension, TextReader *reader) {
  SplRecordSource source;
  source.reader = reader;
  RecordHead head;
  if (!read_named_head(source, head)) return nullptr;
  return read_body(head, dimension, source);
}

// Prints the stored values as they are: unlike the record, coordinates of homogeneous storage are
// not divided by the weight. The dimension comes from the curve, not from the argument.
void debug_print_spl_curve(const SplCurve *curve, int, const char *title, FILE *stream) {
  if (stream == nullptr) return;
  if (curve == nullptr) {
    std::fprintf(stream, "spline curve: none\n");
    return;
  }
  static const char *const closure_labels[] = {"open", "closed", "periodic"};
  const char *closure =
      curve->closure >= 0 && curve->closure <= 2 ? closure_labels[curve->closure] : "other";
  const char *rational = curve->rational == 1 ? "1" : (curve->rational == -1 ? "-1" : "other");
  if (curve->rational == 0) rational = "0";
  std::fprintf(stream, "spline curve: %s, rational %s, degree %d\n", closure, rational,
               curve->degree);
  // Forms 1 to 5 have a label at index form - 1, form 0 prints nothing, and others, such as 103,
  // print as a number.
  if (curve->form >= 1 && curve->form <= 5) {
    static const char *const forms[] = {"line", "parabola", "circle", "ellipse", "hyperbola"};
    std::fprintf(stream, "form %s\n", forms[curve->form - 1]);
  } else if (curve->form != 0) {
    std::fprintf(stream, "form %d\n", curve->form);
  }
  // The count is calculated from degree and spans, not by walking the nodes: degree 3 with 2 spans
  // prints 5.
  std::fprintf(stream, "%s: %d control points", title != nullptr ? title : "",
               curve->degree + curve->span_count);
  const int n = curve->dimension;
  for (const SplCurveNode *node = curve->first_node; node != nullptr; node = node->next) {
    std::fprintf(stream, "\n%s (", title != nullptr ? title : "");
    if (node->point != nullptr) {
      for (int i = 0; i < n; ++i) {
        if (i > 0) std::fprintf(stream, ", ");
        debug_print_double_res(node->point[i], stream);
      }
      std::fprintf(stream, ")");
      if (curve->rational != 0) {
        std::fprintf(stream, " w ");
        debug_print_double_res(node->point[n], stream);
      }
    } else {
      std::fprintf(stream, "-)");
    }
    if (node->knot != nullptr) {
      std::fprintf(stream, " k ");
      debug_print_double_res(*node->knot, stream);
    }
  }
  std::fprintf(stream, "\n");
}
