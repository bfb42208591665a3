#pragma once
// Starting and stopping the library, its version, messages by code, the errors it raises, and the
// change steps and operation results every host call runs inside.
#include "model/objects/change_step.h"
#include "model/objects/host_interface.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "platform/library_entry.h"
#include "platform/structured_exception.h"
#include "runtime/messages/messages.h"
#include "runtime/startup/version_report.h"
