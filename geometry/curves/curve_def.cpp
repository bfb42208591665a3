/*
 * Holds what all curve kinds share: default operations built on evaluate, the evaluation counter,
 * the registry of kinds, and the saved and journal forms of a definition. Each kind registers a
 * node in one global list. Writing puts a kind marker ahead of the fields; reading takes the
 * marker, finds its node and hands over to that node's restore function. The global save and
 * restore versions decide whether a model stream's marker is a name or an integer, so both sides
 * must switch at the same version.
 */
#include "geometry/curves/curve_def.h"

#include <cmath>
#include <cstring>

#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_curve_defs("curve_definitions");

int g_curve_checkpoint_count = 0;
// Counted evaluations between two checkpoint calls: often enough that the host can interrupt a
// long computation, rarely enough that the call costs nothing measurable per evaluation.
int g_curve_checkpoint_interval = 1000;

// Constant-initialised, so kinds registered by earlier static constructors are kept.
constinit CurveDefNode *g_curve_def_nodes = nullptr;

// Written into model streams and journals for null definitions, so a changed text would make null
// fields already written by name unreadable.
const char *const CURVE_DEF_NULL_NAME = "null_curve";
const char *const CURVE_DEF_JOURNAL_SEPARATOR = " ";

namespace {

// The fit tolerance of definitions that hold no approximation of their own.
constexpr double CURVE_DEF_DEFAULT_FIT_TOLERANCE = 1.0e-6;

}  // namespace

// Registered like any kind so that the lookups find it, but it has no readers. The restore
// functions recognise it by address.
CurveDefNode g_null_curve_def_node(CURVE_DEF_NULL_KEY, CURVE_DEF_NULL_NAME, nullptr, nullptr);

void param_node_list_free(ParamNode *head) {
  while (head != nullptr) {
    // Read before the delete, as the node's memory is gone afterwards.
    ParamNode *next = head->next;
    delete head;
    head = next;
  }
}

// The test precedes the increment. With an interval of 1000 the count reaches 1001 after 1001
// calls, and the next call runs the checkpoint; from then on it runs once every 1001 calls. All
// curves share the one count.
void curve_evaluation_count_step() {
  if (g_curve_checkpoint_count > g_curve_checkpoint_interval) {
    call_checkpoint_callback();
    g_curve_checkpoint_count = 0;
  }
  ++g_curve_checkpoint_count;
}

// --- base behaviour ----------------------------------------------------------------------------

CurveDef::~CurveDef() = default;

// A kind that does not override this equals nothing, not even itself.
int CurveDef::equals(const CurveDef *) const { return 0; }

int CurveDef::has_param_curve(int) const { return 0; }

ParamCurveDef *CurveDef::param_curve(int) const { return nullptr; }

CurveDef *CurveDef::split_at(double, const Point3 *) { return nullptr; }

// This and derivative_at pass null for the outputs they do not want, so a kind that supplies
// evaluate gets both without further code.
Point3 *CurveDef::point_at(Point3 *out, double t, int reserved, int approximate) const {
  evaluate(t, out, nullptr, nullptr, reserved, approximate);
  return out;
}

Vector3 *CurveDef::derivative_at(Vector3 *out, double t, int reserved, int approximate) const {
  evaluate(t, nullptr, out, nullptr, reserved, approximate);
  return out;
}

// Goes through the virtual derivative_at, so a kind's own faster derivative serves here and in
// unit_tangent_at too.
double CurveDef::speed_at(double t, int reserved, int approximate) const {
  Vector3 d1;
  return vec3_length(*derivative_at(&d1, t, reserved, approximate));
}

// Both derivatives come from one evaluation. For a circle of radius 2 with d1 = (0, 2, 0) and d2 =
// (-2, 0, 0), the binormal is (0, 0, 4), its product with d1 is (-8, 0, 0), and dividing by 16
// gives (-0.5, 0, 0): length 1/2, towards the centre.
Vector3 *CurveDef::curvature_at(Vector3 *out, double t, int reserved, int approximate) const {
  Vector3 d1, d2;
  evaluate(t, nullptr, &d1, &d2, reserved, approximate);
  const double d1_squared = vec3_dot(d1, d1);
  Vector3 binormal;
  vec3_cross(binormal, d1, d2);
  vec3_cross(*out, binormal, d1);
  return &vec3_div_in_place(*out, d1_squared * d1_squared);
}

double CurveDef::fit_tolerance() const { return CURVE_DEF_DEFAULT_FIT_TOLERANCE; }

UnitVector3 *CurveDef::unit_tangent_at(UnitVector3 *out, double t, int reserved,
                                       int approximate) const {
  Vector3 d1;
  derivative_at(&d1, t, reserved, approximate);
  vec3_normalise(*out, d1);
  return out;
}

// --- kind registry -----------------------------------------------------------------------------

CurveDefNode::CurveDefNode(int key_, const char *name_, CurveDefTextRestore from_text,
                           CurveDefStreamRestore from_stream)
    : next(g_curve_def_nodes),
      key(key_),
      name(name_),
      restore_from_text(from_text),
      restore_from_stream(from_stream) {
  // next already holds the old head from the initialiser list. Only the name pointer is kept, so
  // the string must outlive the node.
  g_curve_def_nodes = this;
}

CurveDefNode::~CurveDefNode() {
  // Walks the links rather than the nodes, so removing the head needs no special case. A node that
  // is not in the list changes nothing.
  for (CurveDefNode **link = &g_curve_def_nodes; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      return;
    }
  }
}

const CurveDefNode *curve_def_node_by_key(int key) {
  for (const CurveDefNode *node = g_curve_def_nodes; node != nullptr; node = node->next) {
    // The list runs newest first, so of two nodes with the same key the later registered one
    // answers.
    if (node->key == key) return node;
  }
  // No return follows: the lookup relies on raise_error not coming back, and callers use the
  // result without a null test.
  raise_error(MSG_CURVE_KIND_UNKNOWN);
}

const CurveDefNode *curve_def_node_by_name(const char *name) {
  // strcmp needs a real string, so null is refused before the walk.
  if (name == nullptr) raise_error(MSG_CURVE_KIND_UNKNOWN);
  for (const CurveDefNode *node = g_curve_def_nodes; node != nullptr; node = node->next) {
    if (std::strcmp(node->name, name) == 0) return node;
  }
  raise_error(MSG_CURVE_KIND_UNKNOWN);
}

namespace {

// Only the null marker answers null; a kind without a reader of the form refuses rather than
// pass for a null field.
CurveDef *restore_from_stream(const CurveDefNode *node) {
  // Must come before the reader test, which would refuse the null marker for having no reader.
  if (node == &g_null_curve_def_node) return nullptr;
  if (node->restore_from_stream == nullptr) raise_error(MSG_STREAM_NO_FORM);
  return node->restore_from_stream();
}

}  // namespace

CurveDef *curve_def_restore_by_key(int key) { return restore_from_stream(curve_def_node_by_key(key)); }

CurveDef *curve_def_restore_by_name(const char *name) {
  return restore_from_stream(curve_def_node_by_name(name));
}

CurveDef *curve_def_read_by_name(const char *name, TextReader *reader) {
  const CurveDefNode *node = curve_def_node_by_name(name);
  // Same order as in restore_from_stream: the null marker is answered first, then a kind without a
  // text reader is refused.
  if (node == &g_null_curve_def_node) return nullptr;
  if (node->restore_from_text == nullptr) raise_error(MSG_STREAM_NO_FORM);
  return node->restore_from_text(reader);
}

// --- saved form --------------------------------------------------------------------------------

void curve_def_save_kind(const CurveDef &definition) {
  // Must mirror the choice in curve_def_restore; a name read as an integer, or the reverse, would
  // put the stream out of step.
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_name(definition.kind_name());
  } else {
    ms_write_int(definition.kind());
  }
}

void curve_def_save(const CurveDef *definition) {
  if (definition != nullptr) {
    // The kind's save writes its own marker, so none is written here.
    definition->save();
  } else if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_name(CURVE_DEF_NULL_NAME);
  } else {
    ms_write_int(CURVE_DEF_NULL_KEY);
  }
}

CurveDef *curve_def_restore() {
  if (g_restore_version < MODEL_FILE_VERSION_NAMED_DEFS) return curve_def_restore_by_key(ms_read_int());
  char name[CURVE_KIND_NAME_BUFFER];
  ms_read_name(name, sizeof name);
  return curve_def_restore_by_name(name);
}

// --- journal form ------------------------------------------------------------------------------

void curve_def_require_read(TextReader *reader, const double *values, int count) {
  // Checked before the values, which mean nothing after a failed read. With a count of 0 this is
  // the whole test.
  if (!reader->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) raise_error(MSG_REPLAY_BAD_INPUT);
  }
}

TextWriter *curve_def_journal_write(TextWriter *writer, const CurveDef *definition) {
  if (definition == nullptr) return text_write_string(writer, CURVE_DEF_NULL_NAME);
  return definition->journal_write(writer);
}

TextReader *curve_def_restore_named(TextReader *reader, CurveDef **out) {
  *out = nullptr;
  // One character more than a name may have: a word that fills it is longer than any name and
  // names no kind, rather than being cut down to one that might.
  char name[CURVE_KIND_NAME_BUFFER + 1];
  if (!text_read_word(reader, name, sizeof name)->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  // The buffer holds 256 characters and the terminator. A word of 255 passes, while one of 256 or
  // more reaches this limit and is refused.
  if (std::strlen(name) >= CURVE_KIND_NAME_BUFFER) raise_error(MSG_CURVE_KIND_UNKNOWN);
  *out = curve_def_read_by_name(name, reader);
  return reader;
}
