/*
 * Checks that an ItemListAttribute keeps its linked entries in rising order of value and how it
 * prints them. The attribute does not free its entries, so each test frees them itself with
 * free_item. The fixture keeps one change step open around each test.
 */
#include "model/item_list_attribute.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/change_step.h"
#include "model/vertex.h"
#include "tests/model/test_widget.h"

namespace {

class ItemListAttributeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    change_step_begin(0);
  }
  void TearDown() override {
    change_step_end(1, 0);
    ModelTest::TearDown();
  }
};

std::string printed(const ModelObject *object) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  object->debug_print(stream);
  // open_memstream sets text and size when the stream is flushed or closed, so they must not be
  // read earlier. The buffer then has to be freed by the caller.
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Among equal values the newest comes first: c with 0.5 stops before a, the first entry not
// smaller than 0.5, which gives b, c, a.
TEST_F(ItemListAttributeTest, NewEntriesGoBeforeTheFirstNotSmaller) {
  Vertex *owner = new Vertex();
  Vertex *a = new Vertex(), *b = new Vertex(), *c = new Vertex();
  auto *list = new ItemListAttribute(owner, nullptr);
  list->insert_item(a, 0.5);
  list->insert_item(b, 0.25);
  list->insert_item(c, 0.5);
  std::vector<std::pair<ModelObject *, double>> order;
  for (ItemListEntry *entry = list->items; entry != nullptr; entry = entry->next)
    order.emplace_back(entry->object, entry->value);
  const std::vector<std::pair<ModelObject *, double>> expected = {{b, 0.25}, {c, 0.5}, {a, 0.5}};
  EXPECT_EQ(order, expected);

  // A backup shares the entries; losing the attribute leaves them to their users.
  list->backup();
  ItemListEntry *first = list->items;
  list->lose();
  EXPECT_EQ(first->object, b);
  while (first != nullptr) {
    // Read before free_item, because the entry is gone afterwards.
    ItemListEntry *next = first->next;
    ItemListAttribute::free_item(first);
    first = next;
  }
}

TEST_F(ItemListAttributeTest, EmptyListPrintsItsLabelOnly) {
  Vertex *owner = new Vertex();
  auto *list = new ItemListAttribute(owner, nullptr);
  const std::string text = printed(list);
  EXPECT_NE(text.find("items: none"), std::string::npos) << text;
  list->insert_item(owner, 0.125);
  EXPECT_NE(printed(list).find("0.125"), std::string::npos);
  ItemListAttribute::free_item(list->items);
  // Keeps the attribute from pointing at the freed entry when the step ends.
  list->items = nullptr;
}

}  // namespace
