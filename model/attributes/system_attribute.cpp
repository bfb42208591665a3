/*
 * Puts the SystemAttribute name ahead of the Attribute part of a record, adding no fields.
 */
#include "model/attributes/system_attribute.h"

#include "model/files/model_stream_facade.h"

int g_type_system_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SystemAttribute);

void SystemAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  Attribute::save_data(saved);
}
