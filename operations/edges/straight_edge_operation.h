#pragma once
// The outside operation that makes a straight edge (make_straight_edge) inside the operation
// frame, with its journal command and replay handler.

#include "model/objects/op_result.h"

class Edge;
class JournalCommand;
struct Point3;

// Stores the new edge in *edge. With argument checking on, ends closer than g_resolution give
// 2012 and make nothing.
extern "C" OpResult *op_straight_edge(OpResult *result, const Point3 *start, const Point3 *end, Edge **edge);
// Replay handler: the start and end points, then the slot that receives the edge.
OpResult *straight_edge_command(OpResult *result, void *arguments);
// The command record, registered at load.
JournalCommand &register_straight_edge_command();
