/*
 * Keeps the registry of definition classes as a linked list threaded through the nodes themselves:
 * a node joins at the head when constructed and leaves when destroyed. Making a definition by name
 * rests on the lookup.
 */
#include "model/files/shared_def.h"

#include <cstring>

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Null before any constructor runs, so nodes in other files can link themselves in whatever the
// order of initialisation.
DefClassNode *g_def_class_list = nullptr;

// Only the pointer to the name is kept, so the text must outlive the node.
DefClassNode::DefClassNode(const char *name, DefMakeFunction make_function, DefRestoreFunction restore_function)
    : next(g_def_class_list), class_name(name), make(make_function), restore(restore_function) {
  g_def_class_list = this;
}

DefClassNode::~DefClassNode() {
  // Following the address of each link lets the head and later nodes be unlinked the same way.
  for (DefClassNode **link = &g_def_class_list; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      return;
    }
  }
}

DefClassNode *def_class_find(const char *name) {
  if (name == nullptr) return nullptr;
  for (DefClassNode *node = g_def_class_list; node != nullptr; node = node->next) {
    if (std::strcmp(node->class_name, name) == 0) return node;
  }
  return nullptr;
}

SharedDef *def_make_by_name(const char *name, TextReader *reader) {
  DefClassNode *node = def_class_find(name);
  if (node == nullptr || node->make == nullptr) raise_error(MSG_DEF_CLASS_NAME_UNKNOWN);
  return node->make(reader);
}
