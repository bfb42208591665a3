#pragma once
// Named error and warning codes, one for every entry of runtime/messages.def: MSG_<NAME> is the
// code of the entry NAME. Raising through these names keeps every raised code in the table.

enum MessageCode : int {
#define KERNEL_MESSAGE(code, name, text) MSG_##name = code,
#include "runtime/messages/messages.def"
};
