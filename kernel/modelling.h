#pragma once
// Making and measuring solids: wires from points and curves, faces covering them, the sweeps, the
// boolean, and area properties.
#include "operations/boolean/boolean_operation.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "curveint/area/area_properties.h"
#include "sweep/sweep_entries.h"
