// The patch's model-file and journal forms are not built yet: until they are, writing a patch is
// refused rather than leaving a record no reader can take back.

#include "pointeval/patch/nsided_patch.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"

void NSidedPatch::save() const { raise_error(MSG_STREAM_WRITE_FAILED); }

TextWriter *NSidedPatch::journal_write(TextWriter *) const { raise_error(MSG_STREAM_WRITE_FAILED); }
