/*
 * Prints meshes, polygons and single vertices as text, with options, label, names and running
 * index kept in process-wide variables. A mesh print either hands its polygons one by one to the
 * polygon print, or numbers the vertices in their marks, prints the index of each use, lists the
 * field values in number order and clears the numbers again. Between a group begin and end,
 * objects are indexed from zero and a closing index list stands for the group. A separate check
 * follows next links between two records.
 */
#include "faceter/facet_mesh_print.h"

#include <cstdlib>

#include "runtime/messages/debug_print.h"

int g_fct_print_options = 0;
int g_fct_print_counter = 0;
int g_fct_print_grouping = 0;
int g_fct_print_group_index = 0;
int g_fct_print_saved_counter = 0;
// Entries 0 to 7 are looked up by field id in field_label, so their order has to follow the ids;
// entries 11 and 14 are the object and group labels.
const char *const k_fct_print_labels[FCT_PRINT_LABEL_COUNT] = {
    "position", "normal", "triple_a", "triple_b", "pair", "params", "partials", "partial_lengths",
    "",         "",       "",         "mesh",     "",     "",       "member"};
const char *g_fct_print_label = k_fct_print_labels[FCT_PRINT_LABEL_OBJECT];

namespace {

constexpr int k_counts_per_line = 35;
constexpr int k_indices_per_line = 15;
constexpr int k_list_indices_per_line = 5;
constexpr int k_builtin_label_limit = 8;
// Ring walks end here: a longer ring is taken as corrupt.
constexpr long k_ring_walk_limit = 10000000;

// Both names are kept as the caller's pointers, not copied, so the text has to outlive the prints
// that use it.
const char *g_fct_print_name = nullptr;
const char *g_fct_print_second_name = nullptr;
FctObjectNameFn g_fct_object_namer = nullptr;

bool alternative_headers() { return (g_fct_print_options & FCT_PRINT_ALT_HEADERS) != 0; }

void print_doubles(FILE *stream, const double *values, int count, const char *open, const char *close) {
  std::fputs(open, stream);
  for (int i = 0; i < count; ++i) {
    if (i > 0) std::fputs(", ", stream);
    debug_print_double(values[i], stream);
  }
  std::fputs(close, stream);
}

const char *field_label(const FacetField *field) {
  if (field->id >= 0 && field->id < k_builtin_label_limit) return k_fct_print_labels[field->id];
  return field->name != nullptr ? field->name : "unnamed";
}

// Walks the uses of every polygon in order, bounded by the lists' counts.
template <typename Visit>
void for_each_mesh_use(FacetMesh *mesh, Visit visit) {
  // A vertex shared by several polygons is visited once per use, so a visitor that wants it once
  // has to filter.
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p) {
    auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u) {
      visit(use->vertex);
      use = use->next;
    }
    polygon = polygon->next;
  }
}

// The number sits in the bits above FACET_MARK_NUMBER_SHIFT; 0 means the vertex has none.
uint32_t vertex_number(const FacetVertex *vertex) { return vertex->marks >> FACET_MARK_NUMBER_SHIFT; }

void set_vertex_number(FacetVertex *vertex, uint32_t number) {
  vertex->marks =
      (vertex->marks & ((1u << FACET_MARK_NUMBER_SHIFT) - 1)) | (number << FACET_MARK_NUMBER_SHIFT);
}

// Visits each numbered vertex once, in number order (first use over the polygons in order).
template <typename Visit>
void for_each_numbered_vertex(FacetMesh *mesh, Visit visit) {
  // Relies on the numbers having been given by the same walk, so that the next new vertex carries
  // the next number. Uses numbered 1 2 3 3 2 4 visit 1, 2, 3 and 4: the repeats are below next by
  // then, and unnumbered vertices are passed over.
  uint32_t next = 1;
  for_each_mesh_use(mesh, [&](FacetVertex *vertex) {
    if (vertex_number(vertex) != next) return;
    visit(vertex);
    next += 1;
  });
}

// Inside a group the trailer is held back, since the index list prints one for the whole group;
// the index advances either way.
void finish_object(FILE *stream) {
  if (!g_fct_print_grouping) fct_print_trailer(stream, g_fct_print_label, g_fct_print_counter);
  g_fct_print_counter += 1;
}

}  // namespace

FctObjectNameFn fct_print_set_object_namer(FctObjectNameFn namer) {
  FctObjectNameFn old = g_fct_object_namer;
  g_fct_object_namer = namer;
  return old;
}

void fct_print_field_names(FILE *stream, const FacetLayout *layout, const char *separator) {
  if (stream == nullptr || layout == nullptr) return;
  for (int32_t i = 0; i < layout->count; ++i) {
    std::fputs(field_label(layout->table[i].field), stream);
    if (i + 1 < layout->count && separator != nullptr) std::fputs(separator, stream);
  }
}

// Count is in values of the type, not in doubles: two FACET_VECTOR values read six doubles and
// print as two bracketed triples, the second starting at double 3.
void fct_print_values(FILE *stream, int type, int count, int offset, FacetVertex *vertex) {
  if (stream == nullptr || vertex == nullptr) return;
  std::fputs(" ", stream);
  unsigned char *bytes = fct_vertex_bytes(vertex, offset);
  for (int i = 0; i < count; ++i) {
    if (i > 0) std::fputs(" ", stream);
    switch (type) {
      case FACET_REAL:
        debug_print_double(reinterpret_cast<double *>(bytes)[i], stream);
        break;
      case FACET_POINT:
        print_doubles(stream, reinterpret_cast<double *>(bytes) + 3 * i, 3, "(", ")");
        break;
      case FACET_VECTOR:
        print_doubles(stream, reinterpret_cast<double *>(bytes) + 3 * i, 3, "<", ">");
        break;
      case FACET_TRIPLE:
        print_doubles(stream, reinterpret_cast<double *>(bytes) + 3 * i, 3, "[", "]");
        break;
      case FACET_OBJECT: {
        void *object = nullptr;
        std::memcpy(&object, bytes + i * sizeof(void *), sizeof object);
        const char *name = object == nullptr               ? "null"
                           : g_fct_object_namer != nullptr ? g_fct_object_namer(object)
                                                           : "object";
        std::fputs(name != nullptr ? name : "object", stream);
        break;
      }
      default:
        std::fputs("?unknown type?", stream);
        return;
    }
  }
}

int fct_print_vertex(FILE *stream, const FacetLayout *layout, FacetVertex *vertex) {
  if (vertex == nullptr) return 0;
  if (stream == nullptr) return 1;
  std::fprintf(stream, "vertex, count %d: position", static_cast<int>(vertex->count));
  if (layout != nullptr && layout->count > 0) {
    std::fputs(", ", stream);
    fct_print_field_names(stream, layout, ", ");
  }
  std::fputs("\n ", stream);
  fct_print_values(stream, FACET_POINT, 1, fct_vertex_position_offset(), vertex);
  if (layout != nullptr) {
    for (int32_t i = 0; i < layout->count; ++i) {
      const FacetLayoutEntry &entry = layout->table[i];
      fct_print_values(stream, entry.field->type, entry.field->count, entry.offset, vertex);
    }
  }
  std::fputs("\n", stream);
  return 1;
}

void fct_print_polygon(FILE *stream, FacetPolygon *polygon, const FacetLayout *layout) {
  if (stream == nullptr) return;
  if (polygon == nullptr || polygon->uses.count == 0) {
    std::fputs("polygon: none\n", stream);
    return;
  }
  const int fields = (layout != nullptr ? layout->count : 0) + 1;
  if (alternative_headers()) {
    std::fprintf(stream, "%s %d: polygon of %d vertices, %d fields\n", g_fct_print_label, g_fct_print_counter,
                 static_cast<int>(polygon->uses.count), fields);
  } else {
    std::fprintf(stream, "%s[%d] polygon vertices %d fields %d\n", g_fct_print_label, g_fct_print_counter,
                 static_cast<int>(polygon->uses.count), fields);
  }
  std::fputs(" fields: position", stream);
  if (fields > 1) {
    std::fputs(", ", stream);
    fct_print_field_names(stream, layout, ", ");
  }
  std::fputs("\n positions:\n", stream);
  auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
  for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
    fct_print_values(stream, FACET_POINT, 1, fct_vertex_position_offset(), use->vertex);
    std::fputs("\n", stream);
  }
  for (int32_t i = 0; layout != nullptr && i < layout->count; ++i) {
    const FacetLayoutEntry &entry = layout->table[i];
    std::fprintf(stream, " %s:\n", field_label(entry.field));
    use = static_cast<FacetVertexUse *>(polygon->uses.head);
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
      fct_print_values(stream, entry.field->type, entry.field->count, entry.offset, use->vertex);
      std::fputs("\n", stream);
    }
  }
  std::fputs("end polygon\n", stream);
  finish_object(stream);
}

void fct_print_mesh_as_polygon(FILE *stream, FacetMesh *record) {
  if (record == nullptr) {
    fct_print_polygon(stream, nullptr, nullptr);
    return;
  }
  fct_print_polygon(stream, static_cast<FacetPolygon *>(record->polygons.head), record->layout);
}

void fct_print_mesh(FILE *stream, FacetMesh *mesh) {
  if (stream == nullptr) return;
  if (mesh == nullptr || mesh->polygons.count == 0) {
    std::fputs("mesh: none\n", stream);
    return;
  }
  const FacetLayout *layout = mesh->layout;
  if (mesh->polygons.count == 1) {
    std::fputs("mesh of one polygon:\n", stream);
    fct_print_polygon(stream, static_cast<FacetPolygon *>(mesh->polygons.head), layout);
    return;
  }
  // Here the polygons take an index each and the mesh takes none: three non-empty polygons printed
  // from counter 5 get 5, 6 and 7 and leave it at 8.
  if (g_fct_print_options & FCT_PRINT_BY_POLYGON) {
    auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
    for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p, polygon = polygon->next) {
      fct_print_polygon(stream, polygon, layout);
    }
    return;
  }

  if (alternative_headers()) {
    std::fprintf(stream, "%s %d: mesh of %d polygons\n", g_fct_print_label, g_fct_print_counter,
                 static_cast<int>(mesh->polygons.count));
  } else {
    std::fprintf(stream, "%s[%d] mesh polygons %d\n", g_fct_print_label, g_fct_print_counter,
                 static_cast<int>(mesh->polygons.count));
  }
  std::fputs(" vertices per polygon:", stream);
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p, polygon = polygon->next) {
    if (p > 0 && p % k_counts_per_line == 0) std::fputs("\n ", stream);
    std::fprintf(stream, " %d", static_cast<int>(polygon->uses.count));
  }
  std::fputs("\n", stream);

  // Number the vertices in order of first use; the numbers live in the vertices' work marks so
  // that the counts stay as they were.
  uint32_t numbered = 0;
  // Expects the number bits to be zero on entry, as the clearing walk at the end leaves them; a
  // number already there would be taken for one given in this walk.
  for_each_mesh_use(mesh, [&](FacetVertex *vertex) {
    if (vertex_number(vertex) != 0) return;
    // Counts can be negative and grow away from zero, so the magnitude gives the holders.
    const int holders = std::abs(vertex->count);
    if (holders == FCT_PRINT_MAX_VERTEX_USES) {
      std::fprintf(stderr, "mesh print: a vertex has %d uses and is left unnumbered\n", holders);
    }
    // Vertices at or above the limit keep number 0: they show as -1 among the indices, which are
    // the numbers less one, and have no line in the value blocks.
    if (holders >= FCT_PRINT_MAX_VERTEX_USES) return;
    set_vertex_number(vertex, ++numbered);
  });

  std::fputs(" vertex indices:", stream);
  int printed = 0;
  for_each_mesh_use(mesh, [&](FacetVertex *vertex) {
    if (printed > 0 && printed % k_indices_per_line == 0) std::fputs("\n ", stream);
    std::fprintf(stream, " %d", static_cast<int>(vertex_number(vertex)) - 1);
    printed += 1;
  });
  std::fputs("\n", stream);

  const int fields = (layout != nullptr ? layout->count : 0) + 1;
  std::fprintf(stream, " fields %d: position", fields);
  if (fields > 1) {
    std::fputs(", ", stream);
    fct_print_field_names(stream, layout, ", ");
  }
  std::fprintf(stream, "\n positions of %d vertices:\n", static_cast<int>(numbered));
  // The lines carry no index of their own: the first belongs to index 0, the second to index 1,
  // and the field blocks below follow the same order.
  for_each_numbered_vertex(mesh, [&](FacetVertex *vertex) {
    fct_print_values(stream, FACET_POINT, 1, fct_vertex_position_offset(), vertex);
    std::fputs("\n", stream);
  });
  for (int32_t i = 0; layout != nullptr && i < layout->count; ++i) {
    const FacetLayoutEntry &entry = layout->table[i];
    std::fprintf(stream, " %s:\n", field_label(entry.field));
    for_each_numbered_vertex(mesh, [&](FacetVertex *vertex) {
      fct_print_values(stream, entry.field->type, entry.field->count, entry.offset, vertex);
      std::fputs("\n", stream);
    });
  }
  std::fputs("end mesh\n", stream);
  // Has to come after the last value block, which still reads the numbers, and before the next
  // print, which expects them gone. The low mark bits survive.
  for_each_mesh_use(mesh, [](FacetVertex *vertex) { set_vertex_number(vertex, 0); });
  finish_object(stream);
}

void fct_print_trailer(FILE *stream, const char *label, int index) {
  if (stream == nullptr) return;
  if (label == nullptr) label = "";
  if (g_fct_print_name != nullptr) {
    if (alternative_headers())
      std::fprintf(stream, "%s %d: %s\n", label, index, g_fct_print_name);
    else
      std::fprintf(stream, "%s[%d] %s\n", label, index, g_fct_print_name);
  }
  if (g_fct_print_second_name != nullptr)
    std::fprintf(stream, "%s[%d] %s\n", label, index, g_fct_print_second_name);
}

// Does nothing without the grouping option or inside an open group, so groups do not nest. With
// the counter at 7, both saved values become 7 and the members count from 0; the end then sets the
// counter to 8.
void fct_print_group_begin() {
  if (!(g_fct_print_options & FCT_PRINT_GROUPING) || g_fct_print_grouping) return;
  g_fct_print_grouping = 1;
  g_fct_print_group_index = g_fct_print_counter;
  g_fct_print_saved_counter = g_fct_print_counter;
  g_fct_print_counter = 0;
  g_fct_print_label = k_fct_print_labels[FCT_PRINT_LABEL_GROUP];
}

void fct_print_group_end(FILE *stream) {
  if (!g_fct_print_grouping) return;
  // Runs while the grouping flag and the member label are still set, as the list reads both. The
  // pair -1, -1 asks for the indices counted so far.
  fct_print_index_list(stream, -1, -1);
  g_fct_print_grouping = 0;
  // The group as a whole took one index of the outer sequence.
  g_fct_print_counter = g_fct_print_saved_counter + 1;
  g_fct_print_label = k_fct_print_labels[FCT_PRINT_LABEL_OBJECT];
}

void fct_print_index_list(FILE *stream, int first, int last) {
  // An unusable range means the indices counted so far: with the counter at 3 it lists 0 to 2 and
  // restarts the counter, even for a null stream. With the counter at 0 the list is empty. A valid
  // range such as 2 to 4 lists three indices without that restart.
  if (last < first || first < 0) {
    first = 0;
    last = g_fct_print_counter - 1;
    g_fct_print_counter = 0;
  }
  if (stream == nullptr) return;
  const int count = last >= first ? last - first + 1 : 0;
  std::fprintf(stream, "index list of %d", count);
  if (g_fct_print_grouping && g_fct_print_name != nullptr) std::fprintf(stream, " (%s)", g_fct_print_name);
  std::fputs("\n", stream);
  for (int i = 0; i < count; ++i) {
    std::fprintf(stream, " %s[%d]", g_fct_print_label, first + i);
    if ((i + 1) % k_list_indices_per_line == 0 || i + 1 == count) std::fputs("\n", stream);
  }
  std::fputs("end index list\n", stream);
  // The trailer held back by the members comes here, under the outer index. When the group is
  // ending, fct_print_group_end overwrites the counter afterwards.
  if (g_fct_print_grouping) {
    fct_print_trailer(stream, g_fct_print_label, g_fct_print_group_index);
    g_fct_print_counter += 1;
  }
}

void fct_print_set_options(int bits) {
  if (bits & FCT_PRINT_WARN) std::fputs("mesh print: option 1 has no effect\n", stderr);
  // Grouping asked for alone, with or without the warning bit, replaces the options; other bits
  // are added. Starting from 2, setting 8 leaves 8, while setting 12 leaves 14.
  if (bits == FCT_PRINT_GROUPING || bits == (FCT_PRINT_GROUPING | FCT_PRINT_WARN)) {
    g_fct_print_options = FCT_PRINT_GROUPING;
    return;
  }
  g_fct_print_options |= bits & ~FCT_PRINT_WARN;
}

void fct_print_clear_options(int bits) { g_fct_print_options &= ~bits; }
void fct_print_set_name(const char *text) { g_fct_print_name = text; }
void fct_print_set_second_name(const char *text) { g_fct_print_second_name = text; }

// A null a is not checked, and finding b prints nothing. Failing that, a second walk from b tells
// whether the records are linked in the other direction.
void fct_ring_check_print(void *a, void *b) {
  if (a == nullptr) return;
  long steps = 0;
  void *node = a;
  bool ended = false;
  for (;;) {
    node = fct_link_get(node);
    steps += 1;
    // Tested before the other ends, so that b equal to a counts as reached when the ring closes,
    // and a null b as reached when the chain ends.
    if (node == b) return;
    if (node == nullptr) {
      ended = true;
      break;
    }
    // The limit stops a walk that has entered a loop not containing a, which would never come back
    // to its start.
    if (node == a || steps >= k_ring_walk_limit) break;
  }
  std::fprintf(stderr,
               ended ? "ring check: the chain ends after %ld steps without the second node\n"
                     : "ring check: the ring closes after %ld steps without the second node\n",
               steps);
  if (b == nullptr) return;
  steps = 0;
  node = b;
  // This walk ends at a, back at b, at null or at the limit. With links a to c, c to a and b to a,
  // the first walk reports 2 steps and this one 1.
  for (;;) {
    node = fct_link_get(node);
    steps += 1;
    if (node == a) {
      std::fprintf(stderr, "ring check: the second node reaches the first after %ld steps\n", steps);
      return;
    }
    if (node == b) {
      std::fprintf(stderr, "ring check: the second node's ring closes after %ld steps\n", steps);
      return;
    }
    if (node == nullptr) {
      std::fprintf(stderr, "ring check: the second node's chain ends after %ld steps\n", steps);
      return;
    }
    if (steps >= k_ring_walk_limit) {
      std::fprintf(stderr, "ring check: no end after %ld steps\n", steps);
      return;
    }
  }
}
