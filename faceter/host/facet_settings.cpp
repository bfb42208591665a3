/*
 * Keeps one set of faceting limits as a counted model object that several holders can share. The
 * setters, merge and lose back the object up before they write, so a roll-back restores values and
 * count together; within an edit bracket the setters rely on the backup taken when it opened.
 * Comparing, merging, saving and restoring all walk one table of limits, so its order is also the
 * order of the saved record.
 */
#include "faceter/host/facet_settings.h"

#include <algorithm>
#include <cmath>

#include "model/files/model_stream_facade.h"
#include "model/objects/debug_field_print.h"
#include "runtime/settings/tolerance.h"

int g_type_code_facet_settings = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(FacetSettings);

FacetSettings::FacetSettings()
    : FacetSettings(0, 0, k_settings_default_view_deviation, k_settings_default_limit, k_settings_default_limit,
                    k_settings_default_limit, k_settings_default_limit, k_settings_default_aspect, 0) {}

FacetSettings::FacetSettings(int min_level_, int max_level_, float view_deviation_, float silhouette_deviation_,
                             float model_deviation_, float normal_angle_, float min_edge_, float aspect_limit_,
                             int output_mode_) {
  min_level = min_level_;
  max_level = max_level_;
  view_deviation = view_deviation_;
  silhouette_deviation = silhouette_deviation_;
  model_deviation = model_deviation_;
  normal_angle = normal_angle_;
  min_edge = min_edge_;
  aspect_limit = aspect_limit_;
  output_mode = output_mode_;
  // The creator owns this first reference. A holder raises the count to 2, so the creator must
  // still give up its own through lose.
  ref_count = 1;
  editing = 0;
}

FacetSettings::~FacetSettings() {
  // An object destroyed while references are still counted skips on_destroy.
  if (ref_count <= 0) on_destroy();
}

// Three setter calls outside a bracket ask for three backups, inside one for none. Call this
// before writing the field, or the backup would hold the new value.
void FacetSettings::backup_unless_editing() {
  if (editing == 0) backup();
}

void FacetSettings::set_min_level(int value) {
  backup_unless_editing();
  min_level = value;
}
void FacetSettings::set_max_level(int value) {
  backup_unless_editing();
  max_level = value;
}
void FacetSettings::set_view_deviation(float value) {
  backup_unless_editing();
  view_deviation = value;
}
void FacetSettings::set_silhouette_deviation(float value) {
  backup_unless_editing();
  silhouette_deviation = value;
}
void FacetSettings::set_model_deviation(float value) {
  backup_unless_editing();
  model_deviation = value;
}
void FacetSettings::set_normal_angle(float value) {
  backup_unless_editing();
  normal_angle = value;
}
void FacetSettings::set_min_edge(float value) {
  backup_unless_editing();
  min_edge = value;
}
void FacetSettings::set_aspect_limit(float value) {
  backup_unless_editing();
  aspect_limit = value;
}
void FacetSettings::set_output_mode(int value) {
  backup_unless_editing();
  output_mode = value;
}

void FacetSettings::set_editing(int flag) {
  // Brackets do not nest: opening twice with the same flag takes one backup, and the first close
  // ends the bracket.
  if (flag == editing) return;
  // Backed up before the flag changes, so the backup holds a closed bracket.
  if (flag != 0) backup();
  editing = flag;
}

// Takes no backup, so it suits only objects being built, as in clone and copy_data. ref_count and
// editing stay those of the object written to.
void FacetSettings::set_values(const FacetSettingsFields &values) {
  min_level = values.min_level;
  max_level = values.max_level;
  view_deviation = values.view_deviation;
  silhouette_deviation = values.silhouette_deviation;
  model_deviation = values.model_deviation;
  normal_angle = values.normal_angle;
  min_edge = values.min_edge;
  aspect_limit = values.aspect_limit;
  output_mode = values.output_mode;
}

FacetSettings *FacetSettings::clone(const FacetSettings *settings) {
  if (settings == nullptr) return nullptr;
  // The default constructor gives the copy a count of 1 and a closed bracket, whatever the
  // source's state; the caller owns that reference.
  FacetSettings *copy = new FacetSettings;
  copy->set_values(*settings);
  // The clone's own creation is what the change log records: it takes no change record.
  copy->first_attribute = settings->first_attribute;
  foreign_data_assign(&copy->foreign_data, &settings->foreign_data);
  return copy;
}

namespace {

// The six limits in field order: the order of the record and of the prints.
constexpr float FacetSettingsFields::*k_settings_limits[] = {
    &FacetSettingsFields::view_deviation, &FacetSettingsFields::silhouette_deviation,
    &FacetSettingsFields::model_deviation, &FacetSettingsFields::normal_angle,
    &FacetSettingsFields::min_edge,        &FacetSettingsFields::aspect_limit};

}  // namespace

int FacetSettings::equal(const FacetSettings *a, const FacetSettings *b) {
  // Two null pointers compare as the same pointer, yet answer 0.
  if (a == b) return a != nullptr ? 1 : 0;
  if (a == nullptr || b == nullptr) return 0;
  if (a->min_level != b->min_level || a->max_level != b->max_level || a->output_mode != b->output_mode) return 0;
  // Written as "not below" so that a NaN on either side makes two objects differ; a difference of
  // exactly g_resolution does too.
  for (auto limit : k_settings_limits)
    if (!(std::fabs(static_cast<double>(a->*limit) - b->*limit) < g_resolution)) return 0;
  return 1;
}

int FacetSettings::merge(FacetSettings *a, const FacetSettings *other) {
  if (a == nullptr || other == nullptr) return 0;
  // Already equal, or one and the same object: a keeps its own figures and no backup is logged.
  if (equal(a, other)) return a->output_mode;
  // The object is shared by every holder: backed up so that a failed step gives it back whole.
  a->backup();
  a->min_level = std::max(a->min_level, other->min_level);
  a->max_level = std::max(a->max_level, other->max_level);
  a->output_mode = std::max(a->output_mode, other->output_mode);
  // The smaller limit wins unless it is off. 0.5 with 0.2 gives 0.2; 0.5 with 0 finds 0 as the
  // smaller and keeps 0.5; 0 with 0 stays 0.
  for (auto limit : k_settings_limits) {
    const float mine = a->*limit, theirs = other->*limit;
    const float smaller = std::min(mine, theirs);
    // A limit that is off never replaces one that is given.
    a->*limit = std::fabs(smaller) < g_resolution ? std::max(mine, theirs) : smaller;
  }
  return a->output_mode;
}

void FacetSettings::print(const FacetSettings *s, FILE *stream) {
  if (stream == nullptr) return;
  if (s == nullptr) {
    std::fprintf(stream, "facet settings: none\n");
    return;
  }
  std::fprintf(stream, "reference count %d\n", s->ref_count);
  std::fprintf(stream, "minimum level %d\n", s->min_level);
  std::fprintf(stream, "maximum level %d\n", s->max_level);
  std::fprintf(stream, "view deviation %.9g\n", s->view_deviation);
  std::fprintf(stream, "silhouette deviation %.9g\n", s->silhouette_deviation);
  std::fprintf(stream, "model deviation %.9g\n", s->model_deviation);
  std::fprintf(stream, "normal angle %.9g\n", s->normal_angle);
  std::fprintf(stream, "minimum edge %.9g\n", s->min_edge);
  std::fprintf(stream, "aspect limit %.9g\n", s->aspect_limit);
  std::fprintf(stream, "output mode %d\n", s->output_mode);
}

void FacetSettings::lose() {
  // The backup precedes the decrement so that a roll-back also restores the count. From 2 the
  // count only drops to 1; the object itself is lost when it reaches 0.
  backup();
  --ref_count;
  if (ref_count == 0) ModelObject::lose();
}

void FacetSettings::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  debug_print_int_field("min_level", min_level, stream);
  debug_print_int_field("max_level", max_level, stream);
  debug_print_real_field("view_deviation", view_deviation, stream);
  debug_print_real_field("silhouette_deviation", silhouette_deviation, stream);
  debug_print_real_field("model_deviation", model_deviation, stream);
  debug_print_real_field("normal_angle", normal_angle, stream);
  debug_print_real_field("min_edge", min_edge, stream);
  debug_print_real_field("aspect_limit", aspect_limit, stream);
  debug_print_int_field("output_mode", output_mode, stream);
}

void FacetSettings::collect_references(ObjectList *list) const { ModelObject::collect_references(list); }

void FacetSettings::save_data(ObjectList *saved) const {
  // restore_data must read the values in the order written here. The reference count and the
  // bracket are not part of the record.
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  ms_write_int(min_level);
  ms_write_int(max_level);
  for (auto limit : k_settings_limits) ms_write_double(this->*limit);
  ms_write_int(output_mode);
}

void FacetSettings::restore_data() {
  ModelObject::restore_data();
  min_level = ms_read_int();
  max_level = ms_read_int();
  // Narrowing loses nothing for a value that was a float before it was widened for saving.
  for (auto limit : k_settings_limits) this->*limit = static_cast<float>(ms_read_double());
  output_mode = ms_read_int();
}

void FacetSettings::copy_data(ObjectList *index, const FacetSettings &source) {
  ModelObject::copy_data(index, source);
  // The source's count is not taken over: its holders do not hold the copy, and copied attributes
  // add their own references in fix_pointers_data.
  set_values(source);
}

void FacetSettings::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
