/*
 * Holds the globals that the steps of one running sweep share, and begins and ends their life.
 * Beginning a sweep empties the three joining lists, making them on first use; clearing deletes
 * the lists and puts every other sweep global back to its initial value, leaving the trace option
 * alone.
 */
#include "sweep/sweep_state.h"

#include "model/objects/object_list.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_sweep("trace_sweep");

Face *g_sweep_profile_face = nullptr;
Loop *g_sweep_profile_loop = nullptr;
Loop *g_sweep_back_loop = nullptr;
Face *g_sweep_back_face = nullptr;
Body *g_sweep_body = nullptr;
int g_sweep_normal_flipped = 0;
UnitVector3 g_sweep_start_normal;
int g_sweep_end_normal_flipped = 0;
ObjectList *g_sweep_end_joins = nullptr;
ObjectList *g_sweep_start_joins = nullptr;
ObjectList *g_sweep_lone_half_edges = nullptr;

namespace {

void begin_list(ObjectList *&list) {
  if (list == nullptr)
    list = new ObjectList;
  else
    list->clear();
}

// Nulling the pointer lets a repeated clear delete nothing and makes the next begin allocate
// afresh.
void free_list(ObjectList *&list) {
  delete list;
  list = nullptr;
}

}  // namespace

void sweep_joins_begin() {
  begin_list(g_sweep_end_joins);
  begin_list(g_sweep_start_joins);
  begin_list(g_sweep_lone_half_edges);
}

void sweep_state_clear() {
  free_list(g_sweep_end_joins);
  free_list(g_sweep_start_joins);
  free_list(g_sweep_lone_half_edges);
  g_sweep_profile_face = nullptr;
  g_sweep_profile_loop = nullptr;
  g_sweep_back_loop = nullptr;
  g_sweep_back_face = nullptr;
  g_sweep_body = nullptr;
  g_sweep_normal_flipped = 0;
  g_sweep_start_normal = UnitVector3();
  g_sweep_end_normal_flipped = 0;
}
