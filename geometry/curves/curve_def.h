#pragma once
// CurveDef: the value class behind every curve of the kernel. One object defines one curve of one
// kind completely: its shape, its parametrisation by one real parameter t, its sense of travel and
// how it is saved, journaled and printed. Everything outside the kinds reaches a curve only through
// the virtual operations below, so their order and meaning are the contract every kind meets.
//
// Conventions of every kind:
// - Outputs passed as null are not computed. Operations that answer a value also write it to their
//   output and return the output pointer.
// - Tangent quantities (first derivative, unit tangent, tangent-cone axis, parameters) change sign
//   under reversal; positions, second derivatives and curvature vectors do not.
// - Curvature vectors are ((d1 x d2) x d1) / |d1|^4: the curvature times the principal normal,
//   pointing to the centre of curvature; zero for a straight curve.
// - A guess (may be null) is a hint for the inverse operations; a periodic kind uses it to choose
//   the period its answer falls in.
// - Evaluations end with `reserved` (callers pass 0) and `approximate` (1 lets a procedural curve
//   answer from its approximating spline); the analytic kinds ignore both.
// - A transform pointer may be null: the identity.

#include <cstdio>

#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class ParamCurveDef;
class TextReader;
class TextWriter;
class TraceOption;

enum CurveKind : int {
  CURVE_LINE = 1,
  CURVE_ELLIPSE = 2,
  CURVE_SPLINE = 11,
  CURVE_END_DATA = 21,
};

// Every unit tangent of the curve over the interval asked for lies within half_angle of axis.
struct TangentCone {
  UnitVector3 axis;
  double half_angle = 0.0;  // radians
  int tag = 0;              // spline curves return the tag they were asked with; others 0
  int reserved = 0;         // always 0
};

// Heap list node of an extreme parameter; the caller owns and frees every node (delete).
struct ParamNode {
  ParamNode *next = nullptr;
  double parameter = 0.0;
  int extreme_kind = 0;  // PARAM_NODE_LEAST or PARAM_NODE_GREATEST

  void init(ParamNode *next_node, double value, int kind) {
    next = next_node;
    parameter = value;
    extreme_kind = kind;
  }
};
constexpr int PARAM_NODE_LEAST = 1;
constexpr int PARAM_NODE_GREATEST = 2;

// Frees a list of nodes as extreme_params hands them out.
void param_node_list_free(ParamNode *head);

class CurveDef {
 public:
  CurveDef() = default;
  CurveDef(const CurveDef &) = default;
  CurveDef &operator=(const CurveDef &) = default;
  virtual ~CurveDef();

  // A new heap copy of the same kind.
  virtual CurveDef *clone() const = 0;
  // 1 when other is of the same kind and defines the same curve within the kind's tolerances.
  virtual int equals(const CurveDef *other) const;
  virtual void transform(const Transform *t) = 0;
  // 1 when the curve carries its image in the parameter plane of its first (n = +-1) or second
  // (n = +-2) surface.
  virtual int has_param_curve(int n) const;
  // A new heap image in the parameter plane, running against the curve for n < 0, or null.
  virtual ParamCurveDef *param_curve(int n) const;
  // The curve runs the other way from now on; each kind says how its parameter maps.
  virtual void reverse() = 0;
  // The part before t as a new heap definition, this one keeping the part after t; null when the
  // kind does not split.
  virtual CurveDef *split_at(double t, const Point3 *point);
  // Box of the curve, transformed, inside the limit (null: no limit).
  virtual Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const = 0;
  // Box of the curve over the range (null: the whole curve), transformed.
  virtual Box3 *box_over(Box3 *out, const Interval *range, const Transform *t) const = 0;
  // Box of the arc from a to b, transformed.
  virtual Box3 *box_between(Box3 *out, const Point3 *a, const Point3 *b,
                            const Transform *t) const = 0;
  virtual TangentCone *tangent_cone(TangentCone *out, const Interval *range, int tag,
                                    const Transform *t) const = 0;
  // Unit tangent at the foot of p.
  virtual UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p,
                                        const double *guess) const = 0;
  // Curvature vector at the foot of p.
  virtual Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *guess) const = 0;
  // The point of the curve nearest p with its unit tangent, curvature vector and parameter.
  virtual void project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                             const double *guess, double *param) const = 0;
  // The parameter of the foot of p.
  virtual double param_of_point(const Point3 *p, const double *guess) const = 0;
  // Position, first and second derivative at t.
  virtual void evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                        int approximate) const = 0;
  virtual Point3 *point_at(Point3 *out, double t, int reserved, int approximate) const;
  virtual Vector3 *derivative_at(Vector3 *out, double t, int reserved, int approximate) const;
  // |d1| at t.
  virtual double speed_at(double t, int reserved, int approximate) const;
  // Curvature vector at t. The base does not test for a vanishing d1.
  virtual Vector3 *curvature_at(Vector3 *out, double t, int reserved, int approximate) const;
  // Distance within which a stored approximation follows the true curve.
  virtual double fit_tolerance() const;
  virtual int is_periodic() const = 0;
  // 1 when the curve ends where it starts.
  virtual int is_closed() const = 0;
  // 0 when not periodic.
  virtual double period() const = 0;
  // The parameter interval; an unbounded kind answers the part inside the limit.
  virtual Interval *param_range(Interval *out, const Box3 *limit) const = 0;
  // Arc length from t0 to t1, signed by their order.
  virtual double length_between(double t0, double t1) const = 0;
  // The parameter reached by travelling the arc length from t0.
  virtual double param_at_length(double t0, double length) const = 0;
  // Heap list of the parameters where the curve's component along dir is least or greatest.
  virtual ParamNode *extreme_params(const Vector3 *dir) const = 0;
  // 1 when p lies on the curve within the tolerance; the foot's parameter when asked.
  virtual int contains_point(const Point3 *p, double tol, const double *guess,
                             double *param) const = 0;
  virtual CurveKind kind() const = 0;
  // The kind's registry name.
  virtual const char *kind_name() const = 0;
  // The kind marker and the fields to the current model stream.
  virtual void save() const = 0;
  // The kind name, a separator and the fields in journal text form.
  virtual TextWriter *journal_write(TextWriter *writer) const = 0;
  // Labelled lines of the fields.
  virtual void debug_print(const char *label, FILE *stream) const = 0;

  // The derivative normalised: the null direction where it is shorter than g_direction_tolerance.
  UnitVector3 *unit_tangent_at(UnitVector3 *out, double t, int reserved = 0,
                               int approximate = 0) const;
  // The names the topology calls the position and the tangent at a point by.
  Point3 *position_at(Point3 *out, double t, int reserved = 0, int approximate = 0) const {
    return point_at(out, t, reserved, approximate);
  }
  UnitVector3 *unit_tangent_at_point(UnitVector3 *out, const Point3 *p, const double *guess) const {
    return tangent_at_point(out, p, guess);
  }
};

// --- evaluation counter ---------------------------------------------------------------------

extern int g_curve_checkpoint_count;
extern int g_curve_checkpoint_interval;
extern TraceOption trace_curve_defs;

// Run on entry to every counted curve evaluation: the host's checkpoint every so many calls.
void curve_evaluation_count_step();

// --- kind registry --------------------------------------------------------------------------

using CurveDefTextRestore = CurveDef *(*)(TextReader *reader);
using CurveDefStreamRestore = CurveDef *(*)();

// Registration of one kind for restore by key and by name; static, linked at load, newest first.
class CurveDefNode {
 public:
  CurveDefNode(int key, const char *name, CurveDefTextRestore restore_from_text,
               CurveDefStreamRestore restore_from_stream);
  ~CurveDefNode();
  CurveDefNode(const CurveDefNode &) = delete;
  CurveDefNode &operator=(const CurveDefNode &) = delete;

  CurveDefNode *next = nullptr;
  int key;
  const char *name;
  CurveDefTextRestore restore_from_text;
  CurveDefStreamRestore restore_from_stream;
};

extern CurveDefNode *g_curve_def_nodes;
extern CurveDefNode g_null_curve_def_node;

// The null marker's key and name: a null definition field.
constexpr int CURVE_DEF_NULL_KEY = 0;
extern const char *const CURVE_DEF_NULL_NAME;
// Kind names are read into buffers of this size (at most one less character and the terminator).
constexpr int CURVE_KIND_NAME_BUFFER = 256;

// The node of a key or a name (byte for byte); raise 7003 when none has it, or for a null name.
const CurveDefNode *curve_def_node_by_key(int key);
const CurveDefNode *curve_def_node_by_name(const char *name);
// The node's restore-from-stream function: a new heap definition, or null for the null marker.
CurveDef *curve_def_restore_by_key(int key);
CurveDef *curve_def_restore_by_name(const char *name);
// The node's restore-from-text function with the reader.
CurveDef *curve_def_read_by_name(const char *name, TextReader *reader);

// Separator of the journal forms' fields: a blank, which the number readers pass over.
extern const char *const CURVE_DEF_JOURNAL_SEPARATOR;
// Raises 27002 unless the reader read every value so far and each of the count values is finite.
void curve_def_require_read(TextReader *reader, const double *values, int count);

// A definition field to the current model stream: the kind by name from version 103, by code
// before; a null definition as the null marker.
void curve_def_save(const CurveDef *definition);
// A new heap definition read from a field written by curve_def_save, or null for the null marker.
CurveDef *curve_def_restore();
// The kind marker of a definition field: its registry name from version 103, its code before.
void curve_def_save_kind(const CurveDef &definition);

// A definition in journal form; a null one as the null marker's name.
TextWriter *curve_def_journal_write(TextWriter *writer, const CurveDef *definition);
// Reads a kind name word and the definition of that kind; *out is null for the null marker.
// A word longer than CURVE_KIND_NAME_BUFFER - 1 characters names no kind: 7003.
TextReader *curve_def_restore_named(TextReader *reader, CurveDef **out);
