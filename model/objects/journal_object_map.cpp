/*
 * Keeps a singly linked map from recorded ids to replayed objects, searched linearly; it owns its
 * nodes but not the objects they point to.
 */
#include "model/objects/journal_object_map.h"

JournalObjectMapNode *g_journal_object_map = nullptr;

ModelObject *journal_map_object(JournalObjectMapNode **map, JournalObjectId id, ModelObject *object) {
  if (id == 0) return nullptr;
  for (JournalObjectMapNode *node = *map; node != nullptr; node = node->next) {
    if (node->id != id) continue;
    // Replacing in place keeps one node per id, so the first match is the only one.
    if (object != nullptr) node->object = object;
    return node->object;
  }
  if (object == nullptr) return nullptr;
  *map = new JournalObjectMapNode{*map, id, object};
  return object;
}

void journal_map_clear(JournalObjectMapNode **map) {
  while (*map != nullptr) {
    JournalObjectMapNode *node = *map;
    *map = node->next;
    delete node;
  }
}
