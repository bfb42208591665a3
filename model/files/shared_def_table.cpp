/*
 * Numbers the definitions of a file by their place in one growing array. A filled slot owns one
 * reference, taken when the definition is stored and given back when the slot is overwritten or
 * the table reset. A null slot is a number reserved for a definition still to come.
 */
#include "model/files/shared_def_table.h"

#include <cstdlib>

#include "model/files/shared_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

constexpr int DEF_TABLE_GROWTH = 62;

SharedDef **g_def_items = nullptr;
int g_def_capacity = 0;
int g_def_count = 0;

}  // namespace

void def_table_reset() {
  // Items are taken out before they are released, so a destructor that reaches the table finds it
  // consistent.
  SharedDef **items = g_def_items;
  int count = g_def_count;
  g_def_items = nullptr;
  g_def_capacity = 0;
  g_def_count = 0;
  for (int i = 0; i < count; ++i) shared_def_release(items[i]);
  std::free(items);
}

// Compares addresses, not contents. Null would match the first reserved slot, so def_write_shared
// tests for null before asking.
int def_table_find(const SharedDef *def) {
  for (int i = 0; i < g_def_count; ++i) {
    if (g_def_items[i] == def) return i;
  }
  return -1;
}

int def_table_add(SharedDef *def) {
  if (g_def_count == g_def_capacity) {
    int capacity = g_def_capacity + DEF_TABLE_GROWTH;
    // The result goes into a local first: if realloc fails, the old block and its items are still
    // valid and still owned by the table.
    auto *items = static_cast<SharedDef **>(std::realloc(g_def_items, sizeof(SharedDef *) * capacity));
    if (items == nullptr) raise_error(MSG_POOL_NO_MEMORY);
    g_def_items = items;
    g_def_capacity = capacity;
  }
  shared_def_retain(def);
  g_def_items[g_def_count] = def;
  return g_def_count++;
}

SharedDef *def_table_get(int index) {
  return index >= 0 && index < g_def_count ? g_def_items[index] : nullptr;
}

int def_table_set(int index, SharedDef *def) {
  if (index < 0 || index > g_def_count) return 0;
  if (index == g_def_count) {
    def_table_add(def);
    return 1;
  }
  if (g_def_items[index] == def) return 1;
  SharedDef *old = g_def_items[index];
  // The new reference is taken before the old one is released, because destroying old could
  // otherwise drop the last reference to def.
  shared_def_retain(def);
  g_def_items[index] = def;
  shared_def_release(old);
  return 1;
}

int def_table_count() { return g_def_count; }
