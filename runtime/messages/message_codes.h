#pragma once
// Named error and warning codes, one for every entry of runtime/messages/messages.def: MSG_<NAME> is the
// code of the entry NAME. Raising through these names keeps every raised code in the table.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

enum MessageCode : int {
#define KERNEL_MESSAGE(code, name, text) MSG_##name = code,
#include "runtime/messages/messages.def"
};

KERNEL_EXPORT_END
