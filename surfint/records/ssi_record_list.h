#pragma once
// The owner of a list of surface intersection records while a surface-pair routine builds or
// reads it: the records go back to the pool however the routine is left, unless released.
#include "geometry/surfaces/surface_intersection_record.h"

struct SsiRecordList {
  SurfaceIntersection *head = nullptr;
  SsiRecordList() = default;
  explicit SsiRecordList(SurfaceIntersection *list) : head(list) {}
  SsiRecordList(const SsiRecordList &) = delete;
  SsiRecordList &operator=(const SsiRecordList &) = delete;
  ~SsiRecordList() { lib_free_surface_intersections(&head); }
  void push_front(SurfaceIntersection *record) {
    record->next = head;
    head = record;
  }
  // Puts list (possibly empty) after the records held.
  void append(SurfaceIntersection *list) {
    SurfaceIntersection **tail = &head;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = list;
  }
  SurfaceIntersection *release() {
    SurfaceIntersection *list = head;
    head = nullptr;
    return list;
  }
};
