/*
 * Keeps the marcher's curve points, branches and chains linked consistently while they are made,
 * copied, moved and destroyed. A curve point holds its branches in a circular list and sits in a
 * second circular list with its copies at other parameters. Destruction runs downwards: a link
 * deletes its branches, each branch leaves its owner's ring, and the last one to leave deletes the
 * curve point, which releases its end point and leaves the copy ring.
 */
#include "surfint/marching/march_point.h"

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "surfint/marching/march_constants.h"
#include "surfint/marching/march_problem.h"
#include "surfint/marching/surface_marcher.h"

namespace {

// Slots are sized for exactly these types and the operators below ignore the requested size, so a
// larger derived class would not fit.
constinit BlockPool g_march_curve_point_pool("MarchCurvePoint", sizeof(MarchCurvePoint));
constinit BlockPool g_march_point_pool("MarchPoint", sizeof(MarchPoint));
constinit BlockPool g_march_link_pool("MarchLink", sizeof(MarchLink));

const Param2 DEFAULT_PARAMS(MARCH_DEFAULT_CONSTANT, MARCH_DEFAULT_CONSTANT);

}  // namespace

// --- MarchCurvePoint ---------------------------------------------------------------------------

MarchCurvePoint::MarchCurvePoint(const Point3 *at, const Param2 *a, const Param2 *b, int point_kind)
    : position(*at),
      params{a != nullptr ? *a : DEFAULT_PARAMS, b != nullptr ? *b : DEFAULT_PARAMS},
      normals{g_x_axis, g_x_axis},
      kind(point_kind),
      next_copy(this) {}

MarchCurvePoint::MarchCurvePoint(const MarchCurvePoint &source)
    : position(source.position),
      params{source.params[0], source.params[1]},
      normals{source.normals[0], source.normals[1]},
      kind(source.kind),
      end_point(source.end_point),
      next_copy(source.next_copy) {
  // Both points release the end point when destroyed, so the copy needs a use of its own.
  intersection_end_point_hold(end_point);
  // Completes the insertion after source, which is changed despite its const: copying A in the
  // ring A, B gives A, copy, B.
  const_cast<MarchCurvePoint &>(source).next_copy = this;
}

MarchCurvePoint::~MarchCurvePoint() {
  intersection_end_point_release(end_point);
  // The ring is singly linked, so the predecessor is found by going all the way round; for a lone
  // point it is the point itself and the relinking changes nothing.
  MarchCurvePoint *before = next_copy;
  while (before->next_copy != this) before = before->next_copy;
  before->next_copy = next_copy;
}

void *MarchCurvePoint::operator new(std::size_t) { return g_march_curve_point_pool.alloc(); }

void MarchCurvePoint::operator delete(void *memory) { g_march_curve_point_pool.free(memory); }

// The branch must be in no ring, as its old link is overwritten, and a non-null after must already
// belong to this point.
void MarchCurvePoint::add_branch(MarchPoint *branch, MarchPoint *after) {
  branch->owner = this;
  if (branches == nullptr) {
    branch->next_branch = branch;
    branches = branch;
    return;
  }
  MarchPoint *before = after != nullptr ? after : branches;
  branch->next_branch = before->next_branch;
  before->next_branch = branch;
}

// May destroy this point, so callers must not use it afterwards unless another branch is known to
// remain.
void MarchCurvePoint::remove_branch(MarchPoint *branch) {
  if (detach_branch(branch)) delete this;
}

// The branch must be in this point's ring, or the search for its predecessor does not end
// properly.
bool MarchCurvePoint::detach_branch(MarchPoint *branch) {
  MarchPoint *before = branch;
  while (before->next_branch != branch) before = before->next_branch;
  // Only a lone branch is its own predecessor; this is read before the links change.
  const bool last = before == branch;
  before->next_branch = branch->next_branch;
  if (branches == branch) branches = last ? nullptr : branch->next_branch;
  // With no owner, the branch's destructor will not try to leave the ring again.
  branch->owner = nullptr;
  branch->next_branch = nullptr;
  return last;
}

// This point must be alone: its own link is overwritten, which would break a ring it was already
// in.
void MarchCurvePoint::join_copies(MarchCurvePoint *other) {
  next_copy = other->next_copy;
  other->next_copy = this;
}

int MarchCurvePoint::branch_count() const {
  if (branches == nullptr) return 0;
  int count = 0;
  const MarchPoint *b = branches;
  do {
    ++count;
    b = b->next_branch;
  } while (b != branches);
  return count;
}

// --- MarchPoint --------------------------------------------------------------------------------

MarchPoint::MarchPoint(const UnitVector3 *tangent_, const ParamDir2 *a, const ParamDir2 *b)
    : tangent(tangent_ != nullptr ? *tangent_ : g_null_unit_vector),
      directions{a != nullptr ? *a : ParamDir2(), b != nullptr ? *b : ParamDir2()} {}

MarchPoint::~MarchPoint() {
  if (owner != nullptr) owner->remove_branch(this);
}

void *MarchPoint::operator new(std::size_t) { return g_march_point_pool.alloc(); }

void MarchPoint::operator delete(void *memory) { g_march_point_pool.free(memory); }

// Needs an owner, whose ring the copy joins; next and link stay null.
MarchPoint *MarchPoint::duplicate() const {
  MarchPoint *copy = new MarchPoint(&tangent, &directions[0], &directions[1]);
  copy->direction_code = direction_code;
  copy->line_state = line_state;
  copy->marcher = marcher;
  owner->add_branch(copy, const_cast<MarchPoint *>(this));
  return copy;
}

void MarchPoint::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("branch ", stream);
  debug_print_pointer(this, stream);
  std::fputs(" of ", stream);
  debug_print_pointer(owner, stream);
  if (owner != nullptr) {
    std::fprintf(stream, " kind %d end ", owner->kind);
    debug_print_pointer(owner->end_point, stream);
    std::fputs(" copy ", stream);
    // A point alone in its copy ring links to itself and is printed as having no copy.
    debug_print_pointer(owner->next_copy != owner ? owner->next_copy : nullptr, stream);
  }
  std::fprintf(stream, " direction %d line state %d tangent ", direction_code, line_state);
  vec3_debug_print(tangent, stream);
  std::fputc('\n', stream);
  // Without a problem to ask, both sides are printed.
  const MarchProblem *problem = marcher != nullptr ? marcher->problem : nullptr;
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    if (problem != nullptr && !problem->sides[s].present()) continue;
    std::fprintf(stream, "  side %d at ", s);
    if (owner != nullptr) param2_debug_print(owner->params[s], stream);
    std::fputs(" along ", stream);
    param_vec2_debug_print(directions[s], stream);
    std::fputc('\n', stream);
  }
}

// --- MarchLink ---------------------------------------------------------------------------------

MarchLink::MarchLink(SurfaceMarcher *marcher_, MarchPoint *first_) : marcher(marcher_), first(first_) {
  for (MarchPoint *p = first; p != nullptr; p = p->next) p->link = this;
  next = marcher->links;
  marcher->links = this;
}

MarchLink::~MarchLink() {
  while (first != nullptr) {
    MarchPoint *p = first;
    // Read before the delete, which frees the branch and perhaps its curve point.
    first = p->next;
    delete p;
  }
}

void *MarchLink::operator new(std::size_t) { return g_march_link_pool.alloc(); }

void MarchLink::operator delete(void *memory) { g_march_link_pool.free(memory); }

// Relies on the list ending in null even for a closed chain, where closed is only a flag.
int MarchLink::count() const {
  int n = 0;
  for (const MarchPoint *p = first; p != nullptr; p = p->next) ++n;
  return n;
}

// --- MarchLine ---------------------------------------------------------------------------------

MarchLine::~MarchLine() { delete curve; }
