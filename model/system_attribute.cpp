/*
 * Defines SystemAttribute's statics; its type code starts out as unregistered.
 */
#include "model/system_attribute.h"

int g_type_system_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SystemAttribute);
