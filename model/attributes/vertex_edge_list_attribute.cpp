/*
 * Keeps a packed array of edge pointers on a vertex: add appends after the last edge, remove
 * closes the gap, and both call backup before they change a slot. The array grows and shrinks by
 * building a new one and deleting the old. During a restore or a copy the slots hold numbers
 * stored as pointers, and they can be followed only after fix_pointers_data has run.
 */
#include "model/attributes/vertex_edge_list_attribute.h"

#include <cstring>

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"

int g_type_vertex_edge_list = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(VertexEdgeListAttribute);

// A new array of capacity slots holding the first count of edges, the rest null.
static Edge **vertex_edge_array(Edge *const *edges, int count, int capacity) {
  Edge **array = new Edge *[capacity];
  for (int i = 0; i < capacity; ++i) array[i] = i < count ? edges[i] : nullptr;
  return array;
}

void VertexEdgeListAttributeFields::prepare_backup() {
  // The full capacity is copied, not just the used slots, because the backup keeps the same
  // capacity and its loops run up to it.
  if (edges != nullptr) edges = vertex_edge_array(edges, capacity, capacity);
}

VertexEdgeListAttribute::VertexEdgeListAttribute() = default;

VertexEdgeListAttribute::VertexEdgeListAttribute(Vertex *vertex, Edge *first, Edge *second) {
  if (first != nullptr) {
    Edge *const both[] = {first, second};
    edges = vertex_edge_array(both, 2, VERTEX_EDGE_LIST_STEP);
    capacity = VERTEX_EDGE_LIST_STEP;
  }
  link_at_head(vertex);
}

VertexEdgeListAttribute::~VertexEdgeListAttribute() {
  on_destroy();
  delete[] edges;
}

Edge *VertexEdgeListAttribute::get(int i) const {
  if (edges == nullptr || i < 0 || i >= capacity) return nullptr;
  return edges[i];
}

int VertexEdgeListAttribute::count() const {
  if (edges == nullptr) return 0;
  // Scanning back from the end finds the used length without a stored counter: A, B, null, null
  // gives 2. This relies on the edges staying packed at the front.
  int n = capacity;
  while (n > 0 && edges[n - 1] == nullptr) --n;
  return n;
}

int VertexEdgeListAttribute::index_of(const Edge *edge) const {
  if (edges == nullptr) return -1;
  for (int i = 0; i < capacity; ++i) {
    if (edges[i] == edge) return i;
  }
  return -1;
}

void VertexEdgeListAttribute::add(Edge *edge) {
  if (index_of(edge) >= 0) return;
  // The backup has to be taken before the first write to the array, so that its copy holds the
  // earlier list.
  backup();
  const int n = count();
  if (n < capacity) {
    edges[n] = edge;
    return;
  }
  // With four edges in four slots, n is 4: the new array has eight slots, the fifth edge goes into
  // slot 4, and slots 5 to 7 are null.
  Edge **grown = vertex_edge_array(edges, n, capacity + VERTEX_EDGE_LIST_STEP);
  grown[n] = edge;
  delete[] edges;
  edges = grown;
  capacity += VERTEX_EDGE_LIST_STEP;
}

Edge *VertexEdgeListAttribute::remove(Edge *edge) {
  const int slot = index_of(edge);
  if (slot < 0) return nullptr;
  backup();
  int i = slot;
  // Later edges move down one slot, which keeps their order and leaves no hole. Removing A from A,
  // B, C, null gives B, C, null, null; the loop stops at i = 2 and that slot is cleared below.
  for (; i + 1 < capacity && edges[i + 1] != nullptr; ++i) edges[i] = edges[i + 1];
  edges[i] = nullptr;
  const int left = count();
  if (left == 1) {
    // The edge is read out before lose, since the attribute's array should not be relied on
    // afterwards. A caller that gets a non-null result must stop using this attribute.
    Edge *remaining = edges[0];
    lose();
    return remaining;
  }
  // Shrinks to an exact fit once a whole step is spare: eight slots with four edges left become
  // four, while four slots with two left stay as they are.
  if (capacity - left >= VERTEX_EDGE_LIST_STEP) {
    Edge **shrunk = vertex_edge_array(edges, left, left);
    delete[] edges;
    edges = shrunk;
    capacity = left;
  }
  return nullptr;
}

void VertexEdgeListAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  for (int i = 0; i < capacity && edges[i] != nullptr; ++i) {
    topology_print_ref(stream, "edge", edges[i], 1);
    topology_print_ref(stream, "  its half-edge", edges[i]->half_edge, 1);
  }
}

void VertexEdgeListAttribute::collect_references(ObjectList *list) const {
  SystemAttribute::collect_references(list);
  for (int i = 0; i < capacity; ++i) object_list_add(list, edges[i]);
}

void VertexEdgeListAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
  // Empty slots are written too, as -1, so the number of references that follow always equals the
  // capacity that restore_data reads first.
  ms_write_int(capacity);
  for (int i = 0; i < capacity; ++i) obj_write_ref(edges[i], saved);
}

// Slots a restored list may claim; a larger count is a damaged file, not a vertex.
constexpr int VERTEX_EDGE_LIST_MAX_SLOTS = 1 << 20;

void VertexEdgeListAttribute::restore_data() {
  SystemAttribute::restore_data();
  const int slots = ms_read_int();
  if (slots < 0 || slots > VERTEX_EDGE_LIST_MAX_SLOTS) raise_error(MSG_MODEL_FILE_BAD_COUNT);
  if (slots == 0) return;
  // The slots are nulled and the capacity set before any reference is read, so a read that raises
  // midway leaves no uninitialised slot behind.
  edges = vertex_edge_array(nullptr, 0, slots);
  capacity = slots;
  for (int i = 0; i < capacity; ++i) edges[i] = model_index_as_ref<Edge>(obj_read_ref());
}

void VertexEdgeListAttribute::copy_data(ObjectList *index, const VertexEdgeListAttribute &source) {
  SystemAttribute::copy_data(index, source);
  if (source.capacity <= 0) return;
  edges = new Edge *[source.capacity];
  capacity = source.capacity;
  // Each slot receives the edge's index in the copy list, not a usable pointer; fix_pointers_data
  // later swaps it for the copied edge.
  for (int i = 0; i < capacity; ++i) edges[i] = topology_index_ref<Edge>(index, source.edges[i]);
}

void VertexEdgeListAttribute::fix_pointers_data(ModelObject **table) {
  SystemAttribute::fix_pointers_data(table);
  // The slots are stored straight, without a logged change.
  for (int i = 0; i < capacity; ++i) edges[i] = topology_fix_ref<Edge>(table, edges[i]);
}
