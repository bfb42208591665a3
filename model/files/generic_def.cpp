/*
 * Carries a definition of an unregistered class through a load and a save by holding its name and
 * raw tokens.
 */
#include "model/files/generic_def.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "model/files/stream_token.h"
#include "model/objects/object_list.h"

namespace {

constexpr const char *GENERIC_DEF_NOTICE = "model file: definition class %s is not registered; its data is kept\n";

}  // namespace

GenericDef::GenericDef(const char *name) : name_(stream_text_copy(name, std::strlen(name))) {}

GenericDef::~GenericDef() { std::free(name_); }

GenericDef *GenericDef::restore(const char *name) {
  std::printf(GENERIC_DEF_NOTICE, name);
  // The unique_ptr frees the definition if reading the tokens throws; on success, release passes
  // ownership to the caller.
  auto def = std::make_unique<GenericDef>(name);
  def->tokens.read();
  return def.release();
}

void GenericDef::save() const {
  // save receives no object list, so tokens.save gets a local one, which is dropped on return.
  ObjectList own_list;
  tokens.save(&own_list);
}

void GenericDef::debug_print(const char *label, int, FILE *stream) const {
  if (stream != nullptr) std::fprintf(stream, "generic definition %s\n", name_);
  tokens.debug_print(label, stream);
}
