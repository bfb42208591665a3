/*
 * Throws the error code as a PlatformException, unwinding to the nearest matching handler.
 */
#include "platform/structured_exception.h"

void platform_raise_exception(int code) { throw PlatformException(code); }
