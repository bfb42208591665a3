#pragma once
// Edge: a piece of one curve between two vertices, shared by the half-edges that use it. Edge
// parameters run along the edge: with sense 0 they are the curve's, with sense 1 the negated
// curve parameters. param_range runs from the start vertex (low end) to the end vertex.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
struct Interval;
struct Point3;
class CurveEntity;
class HalfEdge;
class Vertex;

class Edge;

// The interval of an edge without a curve; its high end also stands for a vertex without a point.
constexpr double EDGE_DEFAULT_RANGE_LOW = 0.0;
constexpr double EDGE_DEFAULT_RANGE_HIGH = 1.0;

struct EdgeFields {
  Vertex *start_vertex;
  Vertex *end_vertex;
  HalfEdge *half_edge;  // entry of the partner ring
  CurveEntity *curve;   // one use, or null
  int sense;            // 1: the edge runs against its curve
  Box3 *box;            // heap caches; never saved, copied or backed up
  Interval *range_cache;
  void prepare_backup() {
    box = nullptr;
    range_cache = nullptr;
  }
};

class Edge final : public ModelClass<Edge, ModelObject, EdgeFields> {
  MODEL_CLASS_STATICS(Edge, "Edge", g_type_code_edge);

 public:
  Edge();
  // One use of the curve; a vertex without any edge takes this one (Vertex::set_edge), a vertex
  // that has edges is left for the caller's Vertex::add_edge.
  Edge(Vertex *start, Vertex *end, CurveEntity *edge_curve, int edge_sense);
  ~Edge() override;

  // The position of the start (end) vertex's point, or null.
  const Point3 *start_position() const;
  const Point3 *end_position() const;

  // The cached interval, else computed and cached (the default without a curve, uncached).
  Interval *param_range(Interval *out);
  double *start_param(double *out);
  double *end_param(double *out);
  // The interval computed without storing it (a cached one when present).
  Interval *compute_param_range(Interval *out) const;
  double *compute_start_param(double *out) const;
  double *compute_end_param(double *out) const;

  // Drop the cached interval.
  void set_start_vertex(Vertex *vertex);
  void set_end_vertex(Vertex *vertex);
  void set_sense(int edge_sense);
  // Nothing for the curve held; else releases the old, adds a use of the new, drops the interval.
  void set_curve(CurveEntity *new_curve);
  void set_half_edge(HalfEdge *first);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Frees both caches and releases the curve, then the base lose.
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Edge &source);
  void fix_pointers_data(ModelObject **table);

 private:
  void drop_range_cache();
};

// Shifts t0 and t1 together by whole periods: up until t0 is no lower than range.low - tolerance,
// then down until t0 is no higher than range.high + tolerance, each in one step. A period that is
// not a positive finite number, or a shift that is not finite, leaves both unchanged.
void edge_align_to_period(double *t0, double *t1, const Interval &range, double period, double tolerance);

KERNEL_EXPORT_END
