#pragma once
// The replay's map from the object ids a journal recorded to the objects the replay made, so that
// a later call naming a recorded object reaches the replayed one. Newest first.

#include "model/files/text_reader.h"

class ModelObject;

struct JournalObjectMapNode {
  JournalObjectMapNode *next;
  JournalObjectId id;
  ModelObject *object;
};

extern JournalObjectMapNode *g_journal_object_map;

// Id 0: null. A mapped id: the object given replaces the mapped one, and the mapped object is
// returned. An unmapped id: null when no object is given, else a new node and the object.
ModelObject *journal_map_object(JournalObjectMapNode **map, JournalObjectId id, ModelObject *object);
// Frees every node.
void journal_map_clear(JournalObjectMapNode **map);
