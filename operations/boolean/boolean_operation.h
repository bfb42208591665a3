#pragma once
// The boolean operation on two solids: union, intersection, or the blank less the tool. The bodies
// are intersected face pair by face pair into an intersection wire body (the blank as the first
// body, the tool as the second), its edges are imprinted on both, the faces of both are combined
// by the operation's rule row into the result, and each intersection edge there is joined with its
// twin from the other body. The emptied inputs and the wire body are deleted; an empty result is a
// body without regions. Every stage runs in one change step, so a
// failure rolls both bodies back as they were.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Body;
class JournalCommand;
struct BooleanRuleRow;
struct OpResult;

enum BooleanOperation : int {
  BOOLEAN_UNION = 1,
  BOOLEAN_INTERSECTION = 2,
  BOOLEAN_SUBTRACTION = 3,  // the blank less the tool
};

// The stages of the driver, in order; the test hook is told of each as it begins.
enum BooleanStage : int {
  BOOLEAN_STAGE_INTERSECTION = 0,
  BOOLEAN_STAGE_IMPRINT = 1,
  BOOLEAN_STAGE_ASSEMBLY = 2,
};
using BooleanStageHook = void (*)(int stage);
// Null except in tests, which raise from it to fail a stage.
extern BooleanStageHook g_boolean_stage_hook;

// The rule row of the operation, null for an unknown one. Relation codes: 1 inside the other body,
// 2 outside, 3 and 4 coincident with opposite and with the same orientation.
const BooleanRuleRow *boolean_rule_row(int operation);

// 1 for a body of closed single-sided shells and no wires: round every edge of its faces the
// half-edges alternate in direction, two where two faces meet, four or more where solids touch
// along the edge.
int body_is_solid(const Body *body);

// The driver, in an open step: the result body of the operation on the two solids.
Body *boolean_bodies(Body *blank, Body *tool, int operation);

// 2025 a null body; 2018 an object that is not a body; 2039 a body whose placement is not finite
// (check_finite); 4013 the blank as its own tool; 4004 an unknown operation; 2002 a body that is
// not a solid; 4023 a result that is not a solid (a shell not closed on its own faces); otherwise
// the codes of the stages. *result receives the result body.
// A deleted body must not be passed: with history kept it is still an object and gives 8002, but
// without history its memory is back in its pool, or given back with the pool's block, and no
// check can read it safely.
extern "C" OpResult *op_boolean(OpResult *result, Body *blank, Body *tool, int operation, Body **out);

// The journal record and its replay handler.
JournalCommand &register_boolean_command();
OpResult *boolean_command(OpResult *result, void *arguments);

KERNEL_EXPORT_END
