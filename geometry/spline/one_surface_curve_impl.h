#pragma once
// OneSurfaceCurveImpl: what the spline curve kinds that lie on the surface of one side share (the
// surface curve and the iso-parameter curve): the side, its slot filling, comparison, print,
// journal record and the saved records of old files. side 1: the surface and parameter curve are
// in the first slots, 0: the second.

#include <memory>

#include "geometry/spline/spline_curve_impl.h"

class OneSurfaceCurveImpl : public SplineCurveImpl {
 public:
  OneSurfaceCurveImpl() = default;
  // The spline and parameter curve taken over, the surface cloned into the side's slot.
  OneSurfaceCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface,
                      ParamCurveData *param_curve, int side);
  // Every field: surfaces cloned, the rest taken over.
  OneSurfaceCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                      const SurfaceDef *surface2, ParamCurveData *param_curve1,
                      ParamCurveData *param_curve2, int side_)
      : SplineCurveImpl(spline, fit_tolerance, surface1, surface2, param_curve1, param_curve2),
        side(side_) {}

  // The base comparison and the same side.
  int equals(const SharedDef *other) const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

  // The base fields and side read into an empty implementation; files before version 105 have
  // no side and mean side 1.
  void restore_side_fields();
  void journal_read_side_fields(TextReader *reader);

  int side = 1;

 protected:
  // Stores the surface's clone and the parameter curve in the slots of side.
  void place_on_side(const SurfaceDef *surface, ParamCurveData *param_curve);
  // From version 105 the base fields and side. Readers of older files take side 1: at 103 and
  // 104 a side-0 curve is written with its pairs exchanged (warning exchanged_warning), before
  // 103 only the side's pair, the other slots null. Returns 1 when one of those chosen layouts
  // was written: unlike the base fields' record, it ends without a line break.
  int save_on_side(int exchanged_warning) const;
  const SurfaceDef *surface() const { return side == 1 ? surface1 : surface2; }
  const ParamCurveData *param_curve() const { return side == 1 ? param_curve1 : param_curve2; }
};

// The registered restore and make-from-journal functions of a kind.
template <class Kind>
SharedDef *one_surface_curve_restore() {
  std::unique_ptr<Kind> impl(new Kind);
  impl->restore_side_fields();
  return impl.release();
}

template <class Kind>
SharedDef *one_surface_curve_make(TextReader *reader) {
  std::unique_ptr<Kind> impl(new Kind);
  impl->journal_read_side_fields(reader);
  return impl.release();
}
