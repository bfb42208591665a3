/*
 * Defines the switch, starting at 0: use counts travel by default.
 */
#include "model/files/recount_uses.h"

int g_recount_uses = 0;
