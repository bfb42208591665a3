#include "model/files/shared_def_io.h"

#include <cstring>

#include "model/files/generic_def.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def.h"
#include "model/files/shared_def_table.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"

NamedOption opt_share_equal_definitions("share_equal_def#initions", 1);

namespace {

int g_def_group_depth = 0;

struct GroupDepth {
  GroupDepth() {
    if (g_def_group_depth >= DEF_GROUP_DEPTH_MAX) raise_error(MSG_DEF_GROUP_OPEN);
    ++g_def_group_depth;
  }
  ~GroupDepth() { --g_def_group_depth; }
};

bool has_def_prefix(const char *name) {
  return std::strncmp(name, DEF_NAME_PREFIX, std::strlen(DEF_NAME_PREFIX)) == 0;
}

}  // namespace

void def_write_shared(SharedDef *def) {
  if (g_save_version >= MODEL_FILE_VERSION_SHARED_GROUPS) {
    ms_write_group_begin();
    int index = def != nullptr ? def_table_find(def) : -1;
    if (def == nullptr) {
      ms_write_name(DEF_NULL_NAME);
    } else if (index >= 0) {
      ms_write_name(DEF_BACK_REFERENCE_NAME);
      ms_write_int(index);
    } else {
      def_table_add(def);
      ms_write_name(def->class_name());
      def->save();
    }
    ms_write_group_end();
    return;
  }
  if (def == nullptr) {
    ms_write_name(DEF_NULL_NAME);
    return;
  }
  const char *name = def->class_name();
  if (std::strncmp(name, DEF_OLD_FAMILY_PREFIX, DEF_OLD_FAMILY_PREFIX_LENGTH) == 0) name = DEF_OLD_FAMILY_NAME;
  ms_write_name(name);
  def->save();
}

SharedDef *def_restore_shared(const char *suffix, const char *name, int in_group) {
  GroupDepth depth;
  char read_name[DEF_NAME_MAX + 1];
  if (name == nullptr) {
    if (in_group == 0) in_group = ms_read_group_begin();
    ms_read_name(read_name, static_cast<int>(sizeof read_name));
    name = read_name;
  }
  if (!has_def_prefix(name)) {
    if (in_group != 0) ms_read_group_end();
    return nullptr;
  }
  if (std::strcmp(name, DEF_BACK_REFERENCE_NAME) == 0) {
    int index = ms_read_int();
    if (in_group != 0) ms_read_group_end();
    return def_table_get(index);
  }
  DefClassNode *node = def_class_find(name);
  if (node == nullptr && suffix != nullptr) {
    char suffixed[2 * (DEF_NAME_MAX + 1)];
    std::size_t name_length = std::strlen(name);
    std::size_t suffix_length = std::strlen(suffix);
    if (name_length + suffix_length < sizeof suffixed) {
      std::memcpy(suffixed, name, name_length);
      std::memcpy(suffixed + name_length, suffix, suffix_length + 1);
      node = def_class_find(suffixed);
    }
  }
  // The number is reserved before the data is read, so definitions nested in this one number
  // after it, as they did when the file was written. The table takes its reference as soon as the
  // definition exists, so an error while the group is closed leaves nothing unowned.
  int slot;
  SharedDef *def;
  if (node != nullptr && node->restore != nullptr) {
    slot = def_table_add(nullptr);
    def = node->restore();
    def_table_set(slot, def);
    if (in_group != 0) ms_read_group_end();
  } else if (ms_is_self_describing() != 0 && in_group != 0) {
    slot = def_table_add(nullptr);
    def = GenericDef::restore(name);
    def_table_set(slot, def);
  } else {
    raise_error(ms_is_self_describing() != 0 ? MSG_DEF_CLASS_UNKNOWN_OUTSIDE_GROUP : MSG_DEF_CLASS_UNKNOWN_BINARY);
  }
  if (def != nullptr && opt_share_equal_definitions.is_on()) {
    int count = def_table_count();
    for (int i = 0; i < count; ++i) {
      SharedDef *item = def_table_get(i);
      if (item == nullptr || item == def || def->equals(item) == 0) continue;
      // The earlier equal definition takes the new one's number; the new one goes with the
      // table's reference unless someone else holds it.
      def_table_set(slot, item);
      def = item;
      break;
    }
  }
  return def;
}
