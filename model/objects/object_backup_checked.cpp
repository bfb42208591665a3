/*
 * Raises on a null object before calling its backup; a null result means only that no new backup
 * was made, as when logging is off or the object already has a change record.
 */
#include "model/objects/object_backup_checked.h"

#include "model/objects/model_object.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

ModelObject *object_backup_checked(ModelObject *object) {
  if (object == nullptr) raise_error(MSG_OBJECT_NULL_IN_SETTER);
  return object->backup();
}
