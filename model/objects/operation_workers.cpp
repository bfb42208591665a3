#include "model/objects/operation_workers.h"

// Zero until the layers above install their workers from their static constructors.
OperationWorkers g_operation_workers = {};
