// Placeholder until the debug listing lands: no class numbers its objects yet.
#include "model/model_object.h"

int debug_list_index(DebugList **, const char *, ModelObject *, int) { return -1; }
