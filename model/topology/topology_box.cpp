#include "model/topology/topology_box.h"

#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/shell_wire_half_edges.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"

namespace {

// The box of a level that caches untransformed: the cached box transformed, else the box compute
// (Box3 &) unites from the object's members, stored as the object's cache (the setter logs the
// change) and answered transformed.
template <class Object, class Compute>
Box3 *box_cached(Box3 *out, Object *object, const Transform *tr, Compute compute) {
  if (object->box != nullptr) return &box3_transform(*out, *object->box, tr);
  Box3 computed;
  compute(computed);
  object->set_box(new Box3(computed));
  return &box3_transform(*out, computed, tr);
}

// Caches a box computed without a transform (one computed with a transform holds transformed
// coordinates and is not cached) and answers it.
template <class Object>
Box3 *box_cache_if_untransformed(Box3 *out, Object *object, const Box3 &computed, const Transform *tr) {
  if (tr == nullptr) object->set_box(new Box3(computed));
  return &(*out = computed);
}

// Unites into computed the untransformed boxes of a list linked through next, one walk step per
// member so a corrupt cycle raises.
template <class Member, class MemberBox>
void box_unite_list(Box3 &computed, Member *first, MemberBox member_box) {
  TopologyWalk walk(Member::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Box3 piece;
  for (Member *member = first; member != nullptr; member = member->next) {
    walk.step();
    computed.unite(*member_box(&piece, member, nullptr));
  }
}


}  // namespace

Box3 *edge_box(Box3 *out, Edge *edge, const Transform *tr) {
  if (tr == nullptr && edge->box != nullptr) return &(*out = *edge->box);
  const Point3 *first = edge->start_position();
  const Point3 *second = edge->end_position();
  // The curve's box runs from its lower parameter.
  if (edge->sense == 1) {
    const Point3 *swap = first;
    first = second;
    second = swap;
  }
  Box3 computed;
  if (edge->curve != nullptr) {
    edge->curve->box_between(&computed, first, second, tr);
  } else if (first != nullptr && second != nullptr) {
    Point3 a, b;
    point3_transform(a, *first, tr);
    point3_transform(b, *second, tr);
    computed = Box3(a);
    computed.unite(Box3(b));
  }
  return box_cache_if_untransformed(out, edge, computed, tr);
}

Box3 *loop_box(Box3 *out, Loop *loop, const Transform *tr) {
  if (loop->box != nullptr) return &box3_transform(*out, *loop->box, tr);
  Box3 computed;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *first = loop->first_half_edge;
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    if (half_edge->edge != nullptr) {
      Box3 piece;
      computed.unite(*edge_box(&piece, half_edge->edge, tr));
    }
    half_edge = half_edge->next;
    if (half_edge == first) break;
  }
  return box_cache_if_untransformed(out, loop, computed, tr);
}

Box3 *surface_loop_chain_box(Box3 *out, const Loop *first_loop) {
  Box3 computed;
  // The loop cache is a cache, not a change of the model's meaning.
  box_unite_list(computed, const_cast<Loop *>(first_loop), loop_box);
  return &(*out = computed);
}

Box3 *face_box(Box3 *out, Face *face, const Transform *tr) {
  if (face->first_loop == nullptr && face->surface != nullptr &&
      face->surface->type_code(0) == g_type_code_plane_surface) {
    const double b = TOPOLOGY_INFINITE_BOX_EXTENT;
    return &(*out = Box3(Point3(-b, -b, -b), Point3(b, b, b)));
  }
  return box_cached(out, face, tr, [face](Box3 &computed) {
    // A face not yet given a surface is still bounded by its loops.
    if (face->surface != nullptr)
      face->surface->bounded_box(&computed, face->first_loop);
    else
      surface_loop_chain_box(&computed, face->first_loop);
  });
}

Box3 *face_group_box(Box3 *out, FaceGroup *group, const Transform *tr) {
  return box_cached(out, group, tr, [group](Box3 &computed) {
    box_unite_list(computed, group->first_own_face, face_box);
    box_unite_list(computed, group->first_child, face_group_box);
  });
}

Box3 *shell_wire_box(Box3 *out, Shell *shell) {
  ObjectList list;
  shell_wire_half_edges(list, shell);
  Box3 computed;
  for (int i = 0; i < list.count(); ++i) {
    Edge *edge = static_cast<HalfEdge *>(list.get(i))->edge;
    if (edge != nullptr && edge->start_vertex != nullptr && edge->end_vertex != nullptr) {
      Box3 piece;
      computed.unite(*edge_box(&piece, edge, nullptr));
    }
  }
  return &(*out = computed);
}

Box3 *shell_box(Box3 *out, Shell *shell, const Transform *tr) {
  return box_cached(out, shell, tr, [shell](Box3 &computed) {
    shell_wire_box(&computed, shell);
    box_unite_list(computed, shell->first_ungrouped_face, face_box);
    box_unite_list(computed, shell->first_group, face_group_box);
  });
}

Box3 *region_box(Box3 *out, Region *region, const Transform *tr) {
  return box_cached(out, region, tr,
                    [region](Box3 &computed) { box_unite_list(computed, region->first_shell, shell_box); });
}

Box3 *wire_box(Box3 *out, Wire *wire, const Transform *tr) {
  return box_cached(out, wire, tr, [wire](Box3 &computed) {
    // The edges reached from the first one through the rings' neighbours, each listed once.
    ObjectList edges;
    if (wire->first_half_edge != nullptr && wire->first_half_edge->edge != nullptr)
      edges.add(wire->first_half_edge->edge);
    for (int i = 0; i < edges.count(); ++i) {
      Edge *edge = static_cast<Edge *>(edges.get(i));
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      HalfEdge *first = edge->half_edge;
      for (HalfEdge *half_edge = first; half_edge != nullptr;) {
        ring.step();
        if (half_edge->next != nullptr && half_edge->next->edge != nullptr) edges.add(half_edge->next->edge);
        if (half_edge->previous != nullptr && half_edge->previous->edge != nullptr)
          edges.add(half_edge->previous->edge);
        half_edge = half_edge->partner;
        if (half_edge == first) break;
      }
      Box3 piece;
      computed.unite(*edge_box(&piece, edge, nullptr));
    }
  });
}

Box3 *body_box(Box3 *out, Body *body, const Transform *tr) {
  return box_cached(out, body, tr, [body](Box3 &computed) {
    box_unite_list(computed, body->first_region, region_box);
    box_unite_list(computed, body->first_wire, wire_box);
  });
}
