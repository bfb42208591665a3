/*
 * Owns a heap copy of the given names and deletes itself when its last reference is released.
 */
#include "model/foreign_class_data.h"

#include <cstdlib>
#include <cstring>

#include "runtime/message_codes.h"
#include "runtime/error.h"

ForeignClassData::ForeignClassData(const char *given_names) {
  if (given_names != nullptr && given_names[0] != '\0') {
    names = strdup(given_names);
    if (names == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  }
}

// strdup allocates with malloc, hence free.
ForeignClassData::~ForeignClassData() { std::free(names); }

void ForeignClassData::release() {
  --reference_count;
  if (reference_count <= 0) delete this;
}
