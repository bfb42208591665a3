#pragma once
// FacetSettings: the shared, persistent object that says how finely a face is faceted (refinement
// levels, five limits and an aspect limit, the output mode). Held by reference count: every holder
// releases its reference through lose. The six limits are kept in single precision and saved as
// doubles; a limit below the faceter's threshold of a given limit is off.

#include <cstdio>

#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_code_facet_settings;

// Defaults of a new object: every limit off. Settings without a length limit (no view and no
// model deviation) hold each face, and each edge, to 1% of the diagonal of its box, whatever its
// scale and the view (the per-face driver's relative limit).
constexpr float k_settings_default_view_deviation = 0.0f;  // off
constexpr float k_settings_default_limit = 0.0f;           // off
constexpr float k_settings_default_aspect = 0.0f;          // off

struct FacetSettingsFields {
  int min_level;
  int max_level;  // 0 or less: no maximum
  float view_deviation;
  float silhouette_deviation;
  float model_deviation;
  float normal_angle;  // degrees
  float min_edge;
  float aspect_limit;
  int output_mode;
  int ref_count;
  int editing;  // non-zero inside an edit bracket
  void prepare_backup() { editing = 0; }
};

class FacetSettings final : public ModelClass<FacetSettings, ModelObject, FacetSettingsFields> {
  MODEL_CLASS_STATICS(FacetSettings, "FacetSettings", g_type_code_facet_settings);

 public:
  FacetSettings();
  FacetSettings(int min_level, int max_level, float view_deviation, float silhouette_deviation,
                float model_deviation, float normal_angle, float min_edge, float aspect_limit,
                int output_mode);
  ~FacetSettings() override;

  // Each setter backs the object up first unless an edit bracket is open.
  void set_min_level(int value);
  void set_max_level(int value);
  void set_view_deviation(float value);
  void set_silhouette_deviation(float value);
  void set_model_deviation(float value);
  void set_normal_angle(float value);
  void set_min_edge(float value);
  void set_aspect_limit(float value);
  void set_output_mode(int value);
  // Opens (non-zero) or closes the edit bracket; opening backs the object up once, so one change
  // record covers every change of the bracket.
  void set_editing(int flag);

  // A new object with the same values and links, one reference, no bracket; null for null.
  static FacetSettings *clone(const FacetSettings *settings);
  // 1 for the same object; 0 when either is null; else equal levels and mode, and floats within
  // g_resolution.
  static int equal(const FacetSettings *a, const FacetSettings *b);
  // Folds other into a: larger levels and mode, smaller limits unless the smaller is off. Backed up,
  // so a failed step restores a. 0 when either is null; else the new output mode.
  static int merge(FacetSettings *a, const FacetSettings *other);
  // One labelled line per field; one line of text for null.
  static void print(const FacetSettings *settings, FILE *stream);

  // Drops one reference; the last one loses the object with change recording.
  void lose() override;
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetSettings &source);
  void fix_pointers_data(ModelObject **table);

 private:
  void set_values(const FacetSettingsFields &values);
  void backup_unless_editing();
};

KERNEL_EXPORT_END
