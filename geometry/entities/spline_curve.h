#pragma once
// SplineCurve: the curve entity of an edge on a spline or procedural curve, embedding a
// SplineCurveDef handle. The handle shares its implementation with every other handle on it.

#include "geometry/entities/embedding_entity.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"
#include "model/topology/curve_entity.h"

extern int g_type_spline_curve;

struct SplineCurveFields {
  EmbeddedDefinition<SplineCurveDef> spline;
  // The backup's bytes name the same implementation, so it holds a use of its own: whichever of
  // the object and its backup survives the exchange of roll-back, each releases its own.
  void prepare_backup() { shared_def_retain(spline.get()->implementation()); }
};

class SplineCurve final : public EmbeddingEntity<SplineCurve, CurveEntity, SplineCurveFields,
                                                 SplineCurveDef, &SplineCurveFields::spline> {
  MODEL_CLASS_STATICS(SplineCurve, "SplineCurve", g_type_spline_curve);

 public:
  // A handle without implementation.
  SplineCurve();
  // Shares the definition's implementation.
  explicit SplineCurve(const SplineCurveDef *definition);
  ~SplineCurve() override;

  const SplineCurveDef *spline_definition() const { return spline.get(); }

  // Logged handle assignment: the new implementation is shared, the old one released.
  void set_definition(const SplineCurveDef *definition);

  // The spline's box of the piece between the two positions (the whole curve when either is
  // missing).
  Box3 *box(Box3 *out, const Point3 *start, const Point3 *end, const Transform *t) const override;

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SplineCurve &source);
  void fix_pointers_data(ModelObject **table);
};
