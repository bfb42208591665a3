#include "operations/boolean/boolean_operation.h"

#include <cmath>
#include <limits>
#include <memory>

#include "model/attributes/attribute.h"
#include "model/attributes/data_attribute.h"
#include "model/files/text_writer.h"
#include "model/objects/argument_checks.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "operations/boolean/body_intersect/body_intersect.h"
#include "model/topology/shell_relation.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/tidying/shell_orientation.h"
#include "operations/tidying/delete_by_type.h"
#include "operations/boolean/imprint/imprint_entry.h"
#include "operations/boolean/join_touching_vertices.h"
#include "operations/stitching/stitch_by_attributes.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

BooleanStageHook g_boolean_stage_hook = nullptr;

namespace {

// Each row: the fates of the blank's faces on its first and second side of the tool and coincident
// with it the opposite and the same way, then the tool's; around the intersection edges the
// blank's coincident faces always go, so the tool's coincident face stands for both. Solids are
// single-sided, so every cell of the sidedness matrix holds the tool's fate for the
// same-orientation coincidence and is never read.
constexpr BooleanRuleRow rule_row(int blank_first, int blank_second, int blank_opposite, int blank_same,
                                  int tool_first, int tool_second, int tool_opposite, int tool_same) {
  BooleanRuleRow row{};
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_FIRST_SIDE] = blank_first;
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_SECOND_SIDE] = blank_second;
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_COINCIDENT_OPPOSITE] = blank_opposite;
  row.entries[RULE_FIRST_SECTION + SHELL_RELATION_COINCIDENT_SAME] = blank_same;
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_FIRST_SIDE] = tool_first;
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_SECOND_SIDE] = tool_second;
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_COINCIDENT_OPPOSITE] = tool_opposite;
  row.entries[RULE_SECOND_SECTION + SHELL_RELATION_COINCIDENT_SAME] = tool_same;
  for (int cell = 0; cell < SIDEDNESS_STATE_COUNT * SIDEDNESS_STATE_COUNT; ++cell)
    row.entries[RULE_MATRIX + cell] = tool_same;
  return row;
}

constexpr BooleanRuleRow k_union_row = rule_row(FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_DELETE, FATE_DELETE,
                                                 FATE_KEEP, FATE_DELETE, FATE_KEEP);
constexpr BooleanRuleRow k_intersection_row = rule_row(FATE_KEEP, FATE_DELETE, FATE_DELETE, FATE_DELETE, FATE_KEEP,
                                                        FATE_DELETE, FATE_DELETE, FATE_KEEP);
constexpr BooleanRuleRow k_subtraction_row = rule_row(FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_DELETE,
                                                       FATE_REVERSE_SINGLE, FATE_DELETE, FATE_REVERSE_SINGLE,
                                                       FATE_DELETE);

// Units in the last place of the largest coordinate that the resolution covers at least during a
// boolean: intersection points computed there carry rounding errors of many units.
constexpr double k_boolean_coordinate_ulps = 64.0;

double largest_coordinate(Body *body) {
  Box3 box;
  body_box(&box, body, body->transform != nullptr ? body->transform->transform() : nullptr);
  double largest = 0.0;
  for (const Interval *axis : {&box.x, &box.y, &box.z})
    for (double bound : {axis->low, axis->high})
      if (std::isfinite(bound)) largest = std::fmax(largest, std::fabs(bound));
  return largest;
}

// Far from the origin a coordinate resolves less than g_resolution, so that points the boolean
// computes on two surfaces cannot agree within it: for the boolean's duration the resolution is
// widened to what the coordinates of both bodies can hold, and restored on every way out.
class ResolutionForCoordinates {
 public:
  ResolutionForCoordinates(Body *blank, Body *tool) : saved_(g_resolution) {
    const double largest = std::fmax(largest_coordinate(blank), largest_coordinate(tool));
    const double ulp = std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest;
    if (std::isfinite(ulp)) g_resolution = std::fmax(g_resolution, k_boolean_coordinate_ulps * ulp);
  }
  ~ResolutionForCoordinates() { g_resolution = saved_; }
  ResolutionForCoordinates(const ResolutionForCoordinates &) = delete;
  ResolutionForCoordinates &operator=(const ResolutionForCoordinates &) = delete;

 private:
  double saved_;
};

void enter_stage(int stage) {
  if (g_boolean_stage_hook != nullptr) g_boolean_stage_hook(stage);
}

// Every face round each edge of a shell's faces belongs to that shell: the pieces are split into
// connected shells, so an edge shared with another shell means the assembly kept a face whose
// neighbours went (a hole plugged by a face of its own shell, an outer piece lost).
bool shell_edges_stay_inside(const Shell *shell) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      const HalfEdge *h = loop->first_half_edge;
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      do {
        ring.step();
        const Loop *across = h->partner != nullptr ? h->partner->loop() : nullptr;
        if (across == nullptr || across->face == nullptr || across->face->shell != shell) return false;
        h = h->next;
      } while (h != nullptr && h != loop->first_half_edge);
    }
  }
  return true;
}

// A result that is not a solid the next operation takes is refused, never handed back: each of
// its shells closed on its own faces. An empty result has no shell.
void check_boolean_result(const Body *result) {
  bool any_shell = false;
  for (const Region *region = result != nullptr ? result->first_region : nullptr; region != nullptr;
       region = region->next)
    any_shell = any_shell || region->first_shell != nullptr;
  if (!any_shell) return;
  bool solid = body_is_solid(result) == 1;
  for (const Region *region = result->first_region; solid && region != nullptr; region = region->next)
    for (const Shell *shell = region->first_shell; solid && shell != nullptr; shell = shell->next)
      solid = shell_edges_stay_inside(shell);
  if (!solid) raise_error(MSG_BOOL_SHELL_NOT_CLOSED);
}

const ShellRelation *shell_relations_of(const Body *wires) {
  if (wires == nullptr) return nullptr;
  const auto *data = static_cast<const DataAttribute *>(find_attribute_of_class(wires, g_type_data_attribute));
  return data != nullptr ? data->relations : nullptr;
}

// The call holds its bodies as model objects, so that nothing is taken as a body before the
// argument checks have said it is one (a replayed journal may name any object).
class BooleanCall final : public OperationCall {
 public:
  BooleanCall(ModelObject *blank, ModelObject *tool, int operation, Body **out)
      : blank_(blank), tool_(tool), operation_(operation), out_(out) {}
  void write_inputs(TextWriter *journal) const override {
    text_write_string(text_write_object(journal, blank_), JOURNAL_SEPARATOR);
    text_write_string(text_write_object(journal, tool_), JOURNAL_SEPARATOR);
    text_write_string(text_write_int(journal, operation_), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override {
    check_body_arg(blank_);
    check_body_arg(tool_);
    if (blank_ == tool_) raise_error(MSG_BOOL_BODY_WITH_ITSELF);
    if (boolean_rule_row(operation_) == nullptr) raise_error(MSG_BOOL_OPERATION_UNKNOWN);
    check_condition_2002(body_is_solid(static_cast<const Body *>(blank_)));
    check_condition_2002(body_is_solid(static_cast<const Body *>(tool_)));
  }
  // A failed boolean leaves both bodies as they were, also inside a caller's step.
  bool undoes_own_failure() const override { return true; }
  int run() override {
    // Unchecked arguments that cannot be combined make nothing.
    if (blank_ == nullptr || tool_ == nullptr || blank_ == tool_ || boolean_rule_row(operation_) == nullptr ||
        out_ == nullptr)
      return OP_WORKER_FAILED;
    *out_ = boolean_bodies(static_cast<Body *>(blank_), static_cast<Body *>(tool_), operation_);
    return OP_SUCCESS;
  }
  void write_outputs(TextWriter *journal) const override {
    text_write_object(text_write_string(journal, JOURNAL_SEPARATOR), *out_);
  }

 private:
  ModelObject *blank_;
  ModelObject *tool_;
  int operation_;
  Body **out_;
};

}  // namespace

const BooleanRuleRow *boolean_rule_row(int operation) {
  switch (operation) {
    case BOOLEAN_UNION:
      return &k_union_row;
    case BOOLEAN_INTERSECTION:
      return &k_intersection_row;
    case BOOLEAN_SUBTRACTION:
      return &k_subtraction_row;
    default:
      return nullptr;
  }
}

int body_is_solid(const Body *body) {
  if (body == nullptr || body->first_wire != nullptr || body->first_region == nullptr) return 0;
  bool any_shell = false;
  for (const Region *region = body->first_region; region != nullptr; region = region->next)
    for (const Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      if (shell->first_face() == nullptr || !shell_is_closed(shell)) return 0;
      any_shell = true;
    }
  return any_shell ? 1 : 0;
}

Body *boolean_bodies(Body *blank, Body *tool, int operation) {
  const BooleanRuleRow *row = boolean_rule_row(operation);
  const ResolutionForCoordinates resolution(blank, tool);
  enter_stage(BOOLEAN_STAGE_INTERSECTION);
  Body *wires = body_intersect(blank, tool);
  enter_stage(BOOLEAN_STAGE_IMPRINT);
  const std::unique_ptr<ObjectList> edges(imprint_intersection_wires(wires));
  enter_stage(BOOLEAN_STAGE_ASSEMBLY);
  Body *result = boolean_combine(blank, tool, edges.get(), shell_relations_of(wires), row);
  // Each intersection edge still has its twin in the other body's faces: joining the two makes
  // the kept faces of both one closed shell.
  stitch_by_attributes(edges.get(), result);
  boolean_join_touching_vertices(result);
  check_boolean_result(result);
  delete_body(blank);
  delete_body(tool);
  if (wires != nullptr) delete_body(wires);
  return result;
}

OpResult *boolean_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  ModelObject *blank = cursor.take<ModelObject *>();
  ModelObject *tool = cursor.take<ModelObject *>();
  const int operation = cursor.take<int>();
  ModelObject *&result_out = cursor.take<ModelObject *>();
  Body *made = nullptr;
  BooleanCall call(blank, tool, operation, &made);
  opframe_replay(result, &register_boolean_command(), call);
  if (made != nullptr) result_out = made;
  return result;
}

JournalCommand &register_boolean_command() {
  static JournalCommand command("boolean", boolean_command, 3, 1,
                                {journal_arg_type(JOURNAL_ARG_OBJECT), journal_arg_type(JOURNAL_ARG_OBJECT),
                                 journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_OBJECT)});
  return command;
}

static JournalCommand &g_boolean_command = register_boolean_command();

extern "C" OpResult *op_boolean(OpResult *result, Body *blank, Body *tool, int operation, Body **out) {
  BooleanCall call(blank, tool, operation, out);
  return opframe_run(result, &g_boolean_command, call);
}
