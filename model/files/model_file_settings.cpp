// The process-wide settings of model files: versions, options and the trace.
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

// Holds the switches and version numbers that the save and restore drivers consult; the save
// version starts unset at 0, and write_objects then fills in the kernel's own.
TraceOption trace_model_files("model_files");
NamedOption opt_save_indices("save_ind#ices", 0);
NamedOption opt_save_count_in_header("save_count#_in_header", 1);
NamedOption opt_save_untagged_binary("save_untag#ged_binary", 1);

int g_save_version = 0;
int g_save_major = 0;
int g_save_minor = 0;
int g_restore_version = MODEL_FILE_VERSION;
int g_restore_major = MODEL_FILE_MAJOR;
int g_restore_minor = MODEL_FILE_MINOR;

int set_save_version(int major, int minor) {
  // Checked before anything is stored. A major of 0 or less passes, and write_objects later
  // replaces it.
  if (major > MODEL_FILE_MAJOR || (major == MODEL_FILE_MAJOR && minor > MODEL_FILE_MINOR) || minor < 0) {
    raise_error(MSG_MODEL_FILE_BAD_SAVE_VERSION);
  }
  g_save_major = major;
  g_save_minor = minor;
  g_save_version = major * 100 + minor;
  return g_save_version;
}
