#include "operations/boolean/boolean_operation.h"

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
#include "model/topology/topology_walk.h"
#include "operations/boolean/body_intersect/body_intersect.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/tidying/delete_by_type.h"
#include "operations/boolean/imprint/imprint_entry.h"
#include "operations/stitching/stitch_by_attributes.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

BooleanStageHook g_boolean_stage_hook = nullptr;

namespace {

// Each row: the fates of the blank's faces by relation 0 to 6, then the tool's; around the
// intersection edges the blank's coincident faces always go, so the tool's coincident face stands
// for both. Solids are single-sided, so every cell of the sidedness matrix holds the tool's fate
// for the same-orientation coincidence (entry 11) and is never read.
constexpr BooleanRuleRow rule_row(int b1, int b2, int b3, int b4, int t1, int t2, int t3, int t4) {
  const int m = t4;
  return BooleanRuleRow{{0, b1, b2, b3, b4, 0, 0, 0, t1, t2, t3, t4, 0, 0, m, m, m, m, m, m, m, m, m}};
}

constexpr BooleanRuleRow k_union_row = rule_row(FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_DELETE, FATE_DELETE,
                                                 FATE_KEEP, FATE_DELETE, FATE_KEEP);
constexpr BooleanRuleRow k_intersection_row = rule_row(FATE_KEEP, FATE_DELETE, FATE_DELETE, FATE_DELETE, FATE_KEEP,
                                                        FATE_DELETE, FATE_DELETE, FATE_KEEP);
constexpr BooleanRuleRow k_subtraction_row = rule_row(FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_DELETE,
                                                       FATE_REVERSE_SINGLE, FATE_DELETE, FATE_REVERSE_SINGLE,
                                                       FATE_DELETE);

void enter_stage(int stage) {
  if (g_boolean_stage_hook != nullptr) g_boolean_stage_hook(stage);
}

const ShellRelation *shell_relations_of(const Body *wires) {
  if (wires == nullptr) return nullptr;
  const auto *data = static_cast<const DataAttribute *>(find_attribute_of_class(wires, g_type_data_attribute));
  return data != nullptr ? data->relations : nullptr;
}

// Every half-edge of the shell's loops has an edge used by exactly one other half-edge, of the
// other sense.
bool shell_is_closed(const Shell *shell) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (face->sidedness() != 0) return false;
    for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      const HalfEdge *h = loop->first_half_edge;
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      do {
        ring.step();
        const HalfEdge *partner = h->partner;
        if (h->edge == nullptr || partner == nullptr || partner == h || partner->partner != h ||
            partner->sense == h->sense || partner->loop() == nullptr)
          return false;
        h = h->next;
      } while (h != nullptr && h != loop->first_half_edge);
      if (h == nullptr) return false;
    }
  }
  return true;
}

class BooleanCall final : public OperationCall {
 public:
  BooleanCall(Body *blank, Body *tool, int operation, Body **out)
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
    check_condition_2002(body_is_solid(blank_));
    check_condition_2002(body_is_solid(tool_));
  }
  int run() override {
    // Unchecked arguments that cannot be combined make nothing.
    if (blank_ == nullptr || tool_ == nullptr || blank_ == tool_ || boolean_rule_row(operation_) == nullptr ||
        out_ == nullptr)
      return OP_WORKER_FAILED;
    *out_ = boolean_bodies(blank_, tool_, operation_);
    return OP_SUCCESS;
  }
  void write_outputs(TextWriter *journal) const override {
    text_write_object(text_write_string(journal, JOURNAL_SEPARATOR), *out_);
  }

 private:
  Body *blank_;
  Body *tool_;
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
  enter_stage(BOOLEAN_STAGE_INTERSECTION);
  Body *wires = body_intersect(blank, tool);
  enter_stage(BOOLEAN_STAGE_IMPRINT);
  const std::unique_ptr<ObjectList> edges(imprint_intersection_wires(wires));
  enter_stage(BOOLEAN_STAGE_ASSEMBLY);
  Body *result = boolean_combine(blank, tool, edges.get(), shell_relations_of(wires), row);
  // Each intersection edge still has its twin in the other body's faces: joining the two makes
  // the kept faces of both one closed shell.
  stitch_by_attributes(edges.get(), result);
  delete_body(blank);
  delete_body(tool);
  if (wires != nullptr) delete_body(wires);
  return result;
}

OpResult *boolean_command(OpResult *result, void *arguments) {
  JournalArgCursor cursor(arguments);
  auto *blank = static_cast<Body *>(cursor.take<ModelObject *>());
  auto *tool = static_cast<Body *>(cursor.take<ModelObject *>());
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
