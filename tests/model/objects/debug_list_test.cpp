/*
 * Checks the debug printer that numbers objects class by class and prints or counts whole graphs.
 * The fixture builds a small cycle of nodes and one object whose list has an empty name, and the
 * tests print or count into a captured stream and search the text. A reference field printed for
 * one object can put its neighbour on a list, which is how a print started at one root reaches the
 * rest. The lists hang from a global, so they have to be cleared between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/objects/change_step.h"
#include "model/objects/debug_field_print.h"
#include "model/objects/debug_list.h"
#include "model/objects/model_class.h"
#include "model/objects/object_list.h"
#include "runtime/settings/named_option.h"
#include "tests/runtime/output_capture.h"

namespace {

int g_type_code_debug_node = TYPE_CODE_UNREGISTERED;
int g_type_code_hidden_node = TYPE_CODE_UNREGISTERED;

class DebugNode;

struct DebugNodeFields {
  DebugNode *left;
  DebugNode *right;
  int label;
};

// A node of a small graph whose printer names its two neighbours, so that printing a graph
// follows them.
class DebugNode final : public ModelClass<DebugNode, ModelObject, DebugNodeFields> {
  MODEL_CLASS_STATICS(DebugNode, "DebugNode", g_type_code_debug_node);

 public:
  explicit DebugNode(int node_label = 0) { label = node_label; }
  void debug_print(FILE *stream) const override {
    debug_print_int_field("label", label, stream);
    // How a neighbour shows depends on who started the print. From debug_print_graph it gets a
    // number, as in "left DebugNode 1", and is printed in turn; from debug_print_listed an
    // unlisted one stays "DebugNode (unnumbered)".
    debug_print_ref_field_by_flag("left", left, stream);
    debug_print_ref_field_by_flag("right", right, stream);
  }
  void collect_references(ObjectList *list) const override {
    object_list_add(list, left);
    object_list_add(list, right);
  }
  void save_data(ObjectList *) const {}
  void restore_data() {}
  void copy_data(ObjectList *, const DebugNode &) {}
  void fix_pointers_data(ModelObject **) {}
};

struct HiddenNodeFields {
  DebugNode *peer;
};

// A class whose debug list has an empty name: counted in the summary, never printed.
class HiddenNode final : public ModelClass<HiddenNode, ModelObject, HiddenNodeFields> {
  MODEL_CLASS_STATICS(HiddenNode, "HiddenNode", g_type_code_hidden_node);

 public:
  void debug_print(FILE *stream) const override {
    // fprintf needs a real stream, so the marker is skipped for a null one, while the field below
    // is handed the null as it is.
    if (stream != nullptr) std::fprintf(stream, "hidden node printed\n");
    debug_print_queued_ref_field("peer", peer, stream);
  }
  // The empty name passed here is what keeps the objects out of the printed text. The list head
  // goes by address so that the first add can set it.
  int debug_index(int add) override { return debug_list_index(&s_hidden_list, "", this, add); }
  // The peer is reported here, yet a graph print from a hidden node does not reach it: printing
  // follows what the printers name, not these references.
  void collect_references(ObjectList *list) const override { object_list_add(list, peer); }
  void save_data(ObjectList *) const {}
  void restore_data() {}
  void copy_data(ObjectList *, const HiddenNode &) {}
  void fix_pointers_data(ModelObject **) {}

  static inline DebugList *s_hidden_list = nullptr;
};

MODEL_CLASS_DEFINE(DebugNode);
MODEL_CLASS_DEFINE(HiddenNode);

// a -> b, c; b -> c; c -> a: a cycle, and c reached twice.
class DebugListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Logging stays off while the nodes are made, linked by direct field writes and destroyed;
    // TearDown turns it on again as its last step.
    set_change_logging(0);
    a = new DebugNode(1);
    b = new DebugNode(2);
    c = new DebugNode(3);
    hidden = new HiddenNode();
    a->left = b;
    a->right = c;
    b->right = c;
    c->left = a;
    hidden->peer = b;
  }
  void TearDown() override {
    // The lists refer to the objects, so they are dropped while the objects still exist.
    debug_lists_clear();
    a->destroy(DESTROY_FREE_MEMORY);
    b->destroy(DESTROY_FREE_MEMORY);
    c->destroy(DESTROY_FREE_MEMORY);
    hidden->destroy(DESTROY_FREE_MEMORY);
    set_change_logging(1);
  }
  static std::string graph_text(ModelObject *root) {
    CapturedStream out;
    debug_print_graph(root, out.file());
    return out.text();
  }
  static int occurrences(const std::string &text, const std::string &word) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }
  DebugNode *a = nullptr;
  DebugNode *b = nullptr;
  DebugNode *c = nullptr;
  HiddenNode *hidden = nullptr;
};

TEST_F(DebugListTest, AGraphPrintsEachObjectOnceWithTheSameNumbersEachTime) {
  const std::string first = graph_text(a);
  const std::string second = graph_text(a);
  EXPECT_EQ(first, second) << "numbering starts afresh for every graph";
  // One heading for three nodes shows that it belongs to the class's list and not to each object.
  EXPECT_EQ(occurrences(first, "==== DEBUGNODE ===="), 1);
  for (const char *label : {"label 1\n", "label 2\n", "label 3\n"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(occurrences(first, label), 1) << "c is referenced twice but printed once";
  }
  // Numbers in the order reached: a 0, then its left b 1 and its right c 2.
  EXPECT_NE(first.find("left DebugNode 1"), std::string::npos);
  EXPECT_NE(first.find("right DebugNode 2"), std::string::npos);
  EXPECT_NE(first.find("left DebugNode 0"), std::string::npos) << "c's left is a";
  EXPECT_NE(first.find("3 debugnode objects, " + std::to_string(3 * a->object_size()) + " bytes"),
            std::string::npos);
  EXPECT_EQ(g_debug_lists, nullptr) << "the numbering is forgotten afterwards";
  // Asked without adding, an object on no list answers -1.
  EXPECT_EQ(a->debug_index(0), -1);
}

TEST_F(DebugListTest, CountingWalksTheGraphWithoutPrintingObjects) {
  CapturedStream out;
  debug_count_graph(a, out.file());
  const std::string text = out.text();
  EXPECT_EQ(text.find("label"), std::string::npos);
  EXPECT_NE(text.find("3 debugnode objects"), std::string::npos);
  debug_print_graph(nullptr, out.file());
  debug_print_graph(a, nullptr);
  // Comparing with the text taken before the two null calls shows that neither added a character.
  EXPECT_EQ(out.text(), text) << "a null object or stream prints nothing";
}

TEST_F(DebugListTest, AListWithAnEmptyNameIsCountedButNotPrinted) {
  const std::string text = graph_text(hidden);
  EXPECT_EQ(text.find("hidden node printed"), std::string::npos);
  // Nothing printed the hidden node, so nothing numbered its peer.
  EXPECT_NE(text.find("1 hiddennode object, "), std::string::npos) << "the type name stands in, singular";
  EXPECT_EQ(text.find("label"), std::string::npos);
}

TEST_F(DebugListTest, ReferencesWithoutAListNumberNothing) {
  EXPECT_STREQ(debug_format_ref(nullptr, 1), "(null)");
  opt_debug_show_pointers.set_int(0);
  EXPECT_STREQ(debug_format_ref(a, 0), "DebugNode (unnumbered)");
  EXPECT_EQ(g_debug_lists, nullptr) << "asking without add makes no list";
  // Numbers follow the order of asking, not the graph: b is asked first and gets 0, a gets 1, and
  // b keeps 0 when asked again.
  EXPECT_STREQ(debug_format_ref(b, 1), "DebugNode 0");
  EXPECT_STREQ(debug_format_ref(a, 1), "DebugNode 1");
  EXPECT_STREQ(debug_format_ref(b, 0), "DebugNode 0");
  opt_debug_show_pointers.set_int(1);
  // The address differs from run to run, so only the start of the string is compared.
  EXPECT_EQ(std::string(debug_format_ref(b, 0)).rfind("DebugNode 0 at ", 0), 0u) << "with the pointer shown";
}

TEST_F(DebugListTest, PrintingListedObjectsFollowsNoReferences) {
  // Only a is listed, by hand, so one label is expected below although a refers to b and c.
  a->debug_index(1);
  CapturedStream out;
  debug_print_listed(out.file());
  const std::string text = out.text();
  EXPECT_EQ(occurrences(text, "label"), 1);
  EXPECT_NE(text.find("right DebugNode (unnumbered)"), std::string::npos);
  EXPECT_NE(g_debug_lists, nullptr) << "the lists stay";
  CapturedStream again;
  debug_print_listed(again.file());
  EXPECT_EQ(again.text().find("label"), std::string::npos) << "printed objects are not printed again";
}

}  // namespace
