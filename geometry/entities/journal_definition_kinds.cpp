// The journal replay's definition arguments: curve and surface definitions read by their kind
// names, installed at load into the replay below this layer.
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/objects/journal_arg_type.h"

namespace {

void *journal_read_curve_def(TextReader *reader) {
  CurveDef *definition = nullptr;
  curve_def_restore_named(reader, &definition);
  return definition;
}

void journal_release_curve_def(void *definition) { delete static_cast<CurveDef *>(definition); }

void *journal_read_surface_def(TextReader *reader) {
  SurfaceDef *definition = nullptr;
  surface_def_restore_text(reader, &definition);
  return definition;
}

void journal_release_surface_def(void *definition) { delete static_cast<SurfaceDef *>(definition); }

struct JournalDefinitionKindsInstaller {
  JournalDefinitionKindsInstaller() {
    g_journal_curve_def_hooks = {journal_read_curve_def, journal_release_curve_def};
    g_journal_surface_def_hooks = {journal_read_surface_def, journal_release_surface_def};
  }
  ~JournalDefinitionKindsInstaller() {
    g_journal_curve_def_hooks = {nullptr, nullptr};
    g_journal_surface_def_hooks = {nullptr, nullptr};
  }
};

JournalDefinitionKindsInstaller g_journal_definition_kinds_installer;

}  // namespace
