/*
 * Checks that ItemListAttribute keeps its entries in rising order of value, that they outlive the
 * attribute, and how an empty list prints.
 */
#include "model/attributes/item_list_attribute.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/objects/change_step.h"
#include "model/topology/vertex.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"

namespace {

using ItemListAttributeTest = CommittedStepTest;

TEST_F(ItemListAttributeTest, NewEntriesGoBeforeTheFirstNotSmaller) {
  Vertex *owner = new Vertex();
  Vertex *a = new Vertex(), *b = new Vertex(), *c = new Vertex();
  auto *list = new ItemListAttribute(owner, nullptr);
  list->insert_item(a, 0.5);
  list->insert_item(b, 0.25);
  // The entries stand at 0.25 (b), 0.5 (a). The first value not smaller than 0.5 is a's, so c goes
  // in front of a and equal values end up newest first.
  list->insert_item(c, 0.5);
  std::vector<std::pair<ModelObject *, double>> order;
  for (ItemListEntry *entry = list->items; entry != nullptr; entry = entry->next)
    order.emplace_back(entry->object, entry->value);
  const std::vector<std::pair<ModelObject *, double>> expected = {{b, 0.25}, {c, 0.5}, {a, 0.5}};
  EXPECT_EQ(order, expected);

  // A backup shares the entries; losing the attribute leaves them to their users.
  list->backup();
  // The head is kept before the loss, because the entries are reached and freed through it
  // afterwards.
  ItemListEntry *first = list->items;
  list->lose();
  EXPECT_EQ(first->object, b);
  while (first != nullptr) {
    ItemListEntry *next = first->next;
    ItemListAttribute::free_item(first);
    first = next;
  }
}

TEST_F(ItemListAttributeTest, EmptyListPrintsItsLabelOnly) {
  Vertex *owner = new Vertex();
  auto *list = new ItemListAttribute(owner, nullptr);
  const std::string text = debug_printed(list);
  EXPECT_NE(text.find("items: none"), std::string::npos) << text;
  list->insert_item(owner, 0.125);
  EXPECT_NE(debug_printed(list).find("0.125"), std::string::npos);
  ItemListAttribute::free_item(list->items);
  // The entry was freed by hand, so the attribute must not keep pointing at it.
  list->items = nullptr;
}

}  // namespace
