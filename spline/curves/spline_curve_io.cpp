// The holders' front ends to the curve record: the held curve goes out with the library closure
// that the holder's closure maps to, and comes back in a holder of the closure read.

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_curve_record.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

// Replaces the library closure of a curve for one call and puts it back, also on unwinding.
struct WrittenClosureScope {
  SplCurve *curve;
  // Stays 0 when there is no curve; the destructor makes the same null test, so this value is then
  // never written anywhere.
  int saved = 0;
  WrittenClosureScope(SplCurve *c, int holder_closure) : curve(c) {
    // A holder can exist without a curve; the scope then does nothing and the record function
    // receives the null curve.
    if (curve == nullptr) return;
    saved = curve->closure;
    // The held record itself is changed, although the callers' holder is const, so nothing else
    // may rely on its closure until the scope ends.
    curve->closure = spl_closure_to_library(holder_closure);
  }
  ~WrittenClosureScope() {
    if (curve != nullptr) curve->closure = saved;
  }
};

// The dimension must agree between writing and reading: what is saved with 3 is restored with 3,
// and 2-D curves use 2 throughout.
constexpr int DIMENSION_3D = 3;
constexpr int DIMENSION_2D = 2;

}  // namespace

// A null holder still leads to a call, with a null curve; on the way back restore answers a null
// curve with a null holder.
void SplineCurveData::save(const SplineCurveData *holder) {
  if (holder == nullptr) {
    save_spl_curve(nullptr, DIMENSION_3D);
    return;
  }
  WrittenClosureScope scope(holder->curve, holder->closure);
  save_spl_curve(holder->curve, DIMENSION_3D);
}

// The holder's closure is not read separately: it is derived from the closure in the record by the
// reverse of the mapping used in save.
SplineCurveData *SplineCurveData::restore() {
  SplCurve *curve = restore_spl_curve(DIMENSION_3D);
  if (curve == nullptr) return nullptr;
  return make(curve, spl_closure_from_library(curve->closure));
}

// The scope ends after the return value is computed, so the record is written with the mapped
// closure and then gets its own back.
TextWriter *SplineCurveData::journal_write(TextWriter *writer, const SplineCurveData *holder) {
  if (holder == nullptr) return journal_write_spl_curve(nullptr, DIMENSION_3D, writer);
  WrittenClosureScope scope(holder->curve, holder->closure);
  return journal_write_spl_curve(holder->curve, DIMENSION_3D, writer);
}

// Sets *out on both paths, to null when no curve was read, and hands the reader back so that the
// caller can go on with it.
TextReader *SplineCurveData::journal_read(TextReader *reader, SplineCurveData **out) {
  SplCurve *curve = journal_read_spl_curve(DIMENSION_3D, reader);
  *out = curve != nullptr ? make(curve, spl_closure_from_library(curve->closure)) : nullptr;
  return reader;
}

// Prints the record with the mapped closure, so the output shows the value that save would write.
void SplineCurveData::debug_print(const SplineCurveData *holder, const char *title, FILE *stream) {
  if (holder == nullptr) {
    debug_print_spl_curve(nullptr, DIMENSION_3D, title, stream);
    return;
  }
  WrittenClosureScope scope(holder->curve, holder->closure);
  debug_print_spl_curve(holder->curve, DIMENSION_3D, title, stream);
}

// The same steps as the 3-D save; only the dimension differs.
void ParamCurveData::save(const ParamCurveData *holder) {
  if (holder == nullptr) {
    save_spl_curve(nullptr, DIMENSION_2D);
    return;
  }
  WrittenClosureScope scope(holder->curve, holder->closure);
  save_spl_curve(holder->curve, DIMENSION_2D);
}

ParamCurveData *ParamCurveData::restore() {
  SplCurve *curve = restore_spl_curve(DIMENSION_2D);
  if (curve == nullptr) return nullptr;
  return make(curve, spl_closure_from_library(curve->closure));
}

TextWriter *ParamCurveData::journal_write(TextWriter *writer, const ParamCurveData *holder) {
  if (holder == nullptr) return journal_write_spl_curve(nullptr, DIMENSION_2D, writer);
  WrittenClosureScope scope(holder->curve, holder->closure);
  return journal_write_spl_curve(holder->curve, DIMENSION_2D, writer);
}

// As in the 3-D reader, a null curve gives a null holder and not a holder without a curve.
TextReader *ParamCurveData::journal_read(TextReader *reader, ParamCurveData **out) {
  SplCurve *curve = journal_read_spl_curve(DIMENSION_2D, reader);
  *out = curve != nullptr ? make(curve, spl_closure_from_library(curve->closure)) : nullptr;
  return reader;
}

void ParamCurveData::debug_print(const ParamCurveData *holder, const char *title, FILE *stream) {
  if (holder == nullptr) {
    debug_print_spl_curve(nullptr, DIMENSION_2D, title, stream);
    return;
  }
  WrittenClosureScope scope(holder->curve, holder->closure);
  debug_print_spl_curve(holder->curve, DIMENSION_2D, title, stream);
}
