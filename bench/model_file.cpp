// Save and restore of a 100,000-object graph in each encoding, in bytes per second. The file lives
// in memory (fmemopen), so the numbers are the encodings' own. Each node holds references, an int,
// a double, a logical, a position and a vector, as topology and point records do. Beside it, the
// same for real topology (a prism over a 5,000-gon, about 95,000 objects), and the binary save and
// restore of graphs of 1,000 to 1,000,000 objects, whose time per object should not grow.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/objects/model_class.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/vector_types.h"
#include "tests/model/topology/prism_fixture.h"

namespace {

// Measures writing object graphs to a memory buffer and reading them back. Each benchmark turns
// change logging off, makes a chain of BenchNode or a prism, and passes it through save_graph; the
// restore benchmarks then destroy the original and rebuild it from the buffer in every iteration.
// BenchNode supplies the hooks for saving, restoring, copying and reference walking that this
// needs. The encoding option and change logging are global state, so each benchmark sets both back
// to 1 before it ends.
constexpr int GRAPH_OBJECTS = 100000;
// Room for the largest file of the graph (text, about 120 bytes a node).
constexpr std::size_t FILE_CAPACITY = 64u << 20;
// Room a binary file of the scaled graphs needs per node, generously.
constexpr std::size_t BINARY_BYTES_PER_NODE = 128;
constexpr int PRISM_SIDES = 5000;

int g_type_code_bench_node = TYPE_CODE_UNREGISTERED;

class BenchNode;

// The fields sit in a struct of their own so that copy_data can assign them all at once without
// touching the base object.
struct BenchNodeFields {
  BenchNode *next;
  BenchNode *partner;
  int count;
  int flag;
  double weight;
  Point3 position;
  Vector3 direction;
};

class BenchNode final : public ModelClass<BenchNode, ModelObject, BenchNodeFields> {
  MODEL_CLASS_STATICS(BenchNode, "BenchNode", g_type_code_bench_node);

 public:
  void debug_print(FILE *stream) const override { ModelObject::debug_print(stream); }
  // The walks in reachable_count and destroy_graph find objects only through this method, so a
  // reference left out here would be neither counted nor destroyed.
  void collect_references(ObjectList *list) const override {
    ModelObject::collect_references(list);
    object_list_add(list, next);
    object_list_add(list, partner);
  }
  // The order of the writes is the record's format: restore_data must read the same fields in the
  // same order, with the same pair of words for the logical. The class name is written first, and
  // restore_data does not read it itself.
  void save_data(ObjectList *saved) const {
    ms_write_name(s_class_name);
    ModelObject::save_data(saved);
    obj_write_ref(next, saved);
    obj_write_ref(partner, saved);
    ms_write_int(count);
    ms_write_logical(flag, "no", "yes");
    ms_write_double(weight);
    ms_write_point(&position);
    ms_write_vector(&direction);
  }
  void restore_data() {
    ModelObject::restore_data();
    // What is stored is an index in the shape of a pointer. It must not be followed until
    // fix_pointers_data has replaced it with a real address.
    next = model_index_as_ref<BenchNode>(obj_read_ref());
    partner = model_index_as_ref<BenchNode>(obj_read_ref());
    count = ms_read_int();
    flag = ms_read_logical("no", "yes");
    weight = ms_read_double();
    ms_read_point(&position);
    ms_read_vector(&direction);
  }
  void copy_data(ObjectList *index, const BenchNode &source) {
    ModelObject::copy_data(index, source);
    // This also copies the source's own next and partner, so the two lines below must come after
    // it to replace them with indexes into the copied set.
    static_cast<BenchNodeFields &>(*this) = source;
    next = model_index_as_ref<BenchNode>(object_list_index_of(index, source.next));
    partner = model_index_as_ref<BenchNode>(object_list_index_of(index, source.partner));
  }
  void fix_pointers_data(ModelObject **table) {
    ModelObject::fix_pointers_data(table);
    // Turns the stored index back into a number and looks it up in the table of objects; running
    // it on a reference that is already fixed would treat an address as an index.
    next = restore_ref_checked<BenchNode>(table, model_ref_as_index(next));
    partner = restore_ref_checked<BenchNode>(table, model_ref_as_index(partner));
  }
};

MODEL_CLASS_DEFINE(BenchNode);

// A chain of nodes, each also pointing some way back, made with change logging off.
BenchNode *make_graph(std::vector<BenchNode *> &nodes, int objects = GRAPH_OBJECTS) {
  // At least one object is needed, since the function returns the first node.
  for (int i = 0; i < objects; ++i) {
    auto *node = new BenchNode();
    node->count = i;
    node->flag = i & 1;
    node->weight = i * 0.37 + 1.0 / 3.0;
    node->position = Point3(i * 0.001, -i * 2.5, 1.0 / (i + 1));
    node->direction = Vector3(0.6, 0.8, i * 1e-7);
    // The next links alone make every node reachable from the first, which is all that saving and
    // destroying are given.
    if (!nodes.empty()) nodes.back()->next = node;
    // Node 11 points back to node 5 and node 100 to node 50. Half of i is below i, so the target
    // already exists.
    if (i > 10) node->partner = nodes[static_cast<std::size_t>(i / 2)];
    nodes.push_back(node);
  }
  return nodes.front();
}

// Every object reachable from root.
int reachable_count(ModelObject *root) {
  ObjectList all;
  all.add(root);
  // The list grows while it is walked, so the count is read again at each turn. The partner links
  // form cycles, and the walk relies on the list holding an object only once to come to an end.
  for (int i = 0; i < all.count(); ++i) all.get(i)->collect_references(&all);
  return all.count();
}

void destroy_graph(ModelObject *root) {
  ObjectList all;
  all.add(root);
  // The whole list is gathered before anything is destroyed, because collecting references reads
  // the objects themselves.
  for (int i = 0; i < all.count(); ++i) all.get(i)->collect_references(&all);
  for (int i = 0; i < all.count(); ++i) all.get(i)->destroy(DESTROY_FREE_MEMORY);
}

struct Encoding {
  int text;
  int untagged;
};

// The benchmark argument is the index here: 0 is text, 1 untagged binary and 2 tagged binary.
constexpr Encoding ENCODINGS[] = {{1, 1}, {0, 1}, {0, 0}};

// The graph saved in one encoding, the file's bytes left in buffer.
std::size_t save_graph(ModelObject *root, const Encoding &encoding, std::vector<char> &buffer) {
  // The option is global and stays set after the return; the callers put it back.
  opt_save_untagged_binary.set_int(encoding.untagged);
  FILE *file = fmemopen(buffer.data(), buffer.size(), "w+b");
  save_object(file, encoding.text, root);
  // The position after the last write is the file's length, and it has to be read before the
  // stream is closed.
  long size = std::ftell(file);
  // Closing flushes what the stream still holds, so the buffer is complete only from here on.
  std::fclose(file);
  return static_cast<std::size_t>(size);
}

void BM_ModelFileSave(benchmark::State &state) {
  const Encoding &encoding = ENCODINGS[state.range(0)];
  set_change_logging(0);
  std::vector<BenchNode *> nodes;
  BenchNode *root = make_graph(nodes);
  std::vector<char> buffer(FILE_CAPACITY);
  std::size_t size = 0;
  for (auto _ : state) {
    size = save_graph(root, encoding, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  // Each iteration writes the same graph over the same buffer, so the last size holds for all of
  // them.
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(GRAPH_OBJECTS) * state.iterations());
  state.counters["file_bytes"] = static_cast<double>(size);
  destroy_graph(root);
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
BENCHMARK(BM_ModelFileSave)->ArgName("text_binary_tagged")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ModelFileRestore(benchmark::State &state) {
  const Encoding &encoding = ENCODINGS[state.range(0)];
  set_change_logging(0);
  std::vector<BenchNode *> nodes;
  BenchNode *root = make_graph(nodes);
  std::vector<char> buffer(FILE_CAPACITY);
  const std::size_t size = save_graph(root, encoding, buffer);
  // From here on the pointers in nodes dangle; only the bytes in the buffer are used.
  destroy_graph(root);
  for (auto _ : state) {
    // The stream is opened over the bytes written, not the whole buffer, so the reader meets the
    // end of the file where the save stopped.
    FILE *file = fmemopen(buffer.data(), size, "rb");
    ModelObject *restored = restore_object(file, encoding.text);
    std::fclose(file);
    // Destroying the restored graph keeps memory from piling up over the iterations but is not
    // part of a restore, so the clock is stopped for it.
    state.PauseTiming();
    destroy_graph(static_cast<BenchNode *>(restored));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(GRAPH_OBJECTS) * state.iterations());
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
BENCHMARK(BM_ModelFileRestore)->ArgName("text_binary_tagged")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The prism over a regular polygon of PRISM_SIDES corners, made in a step of its own.
ModelObject *make_prism() {
  std::vector<PrismCorner> outline;
  for (int i = 0; i < PRISM_SIDES; ++i) {
    const double angle = 2.0 * M_PI * i / PRISM_SIDES;
    outline.push_back({std::cos(angle), std::sin(angle)});
  }
  change_step_begin(0);
  ModelObject *body = prism_build(outline, 1.0).body;
  // The body is used after the step ends, so the step is closed with other arguments than the
  // rolled-back steps of the loft benchmark.
  change_step_end(1, 0);
  return body;
}

void BM_ModelFileSavePrism(benchmark::State &state) {
  const Encoding &encoding = ENCODINGS[state.range(0)];
  set_change_logging(0);
  ModelObject *root = make_prism();
  const int objects = reachable_count(root);
  std::vector<char> buffer(FILE_CAPACITY);
  std::size_t size = 0;
  for (auto _ : state) {
    size = save_graph(root, encoding, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(objects) * state.iterations());
  state.counters["file_bytes"] = static_cast<double>(size);
  state.counters["objects"] = objects;
  destroy_graph(root);
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
BENCHMARK(BM_ModelFileSavePrism)->Name("spl/save_prism_5000_gon")->ArgName("text_binary_tagged")->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

void BM_ModelFileRestorePrism(benchmark::State &state) {
  const Encoding &encoding = ENCODINGS[state.range(0)];
  set_change_logging(0);
  ModelObject *root = make_prism();
  // The count has to be taken before the original is destroyed below.
  const int objects = reachable_count(root);
  std::vector<char> buffer(FILE_CAPACITY);
  const std::size_t size = save_graph(root, encoding, buffer);
  destroy_graph(root);
  for (auto _ : state) {
    FILE *file = fmemopen(buffer.data(), size, "rb");
    ModelObject *restored = restore_object(file, encoding.text);
    std::fclose(file);
    state.PauseTiming();
    if (restored == nullptr) {
      state.SkipWithError("the prism did not restore");
      // Leaves the loop rather than the function, so the global settings are still put back below.
      break;
    }
    destroy_graph(restored);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(objects) * state.iterations());
  state.counters["objects"] = objects;
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
BENCHMARK(BM_ModelFileRestorePrism)->Name("spl/restore_prism_5000_gon")->ArgName("text_binary_tagged")->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// Binary save and restore of graphs of range(0) objects: the time per object from 1,000 to 1,000,000.
constexpr Encoding BINARY = ENCODINGS[1];

void BM_ModelFileSaveScaled(benchmark::State &state) {
  const int objects = static_cast<int>(state.range(0));
  set_change_logging(0);
  std::vector<BenchNode *> nodes;
  BenchNode *root = make_graph(nodes, objects);
  // The room grows with the graph: 1,000 objects get 128,000 bytes and 1,000,000 get 128,000,000,
  // which is more than FILE_CAPACITY.
  std::vector<char> buffer(BINARY_BYTES_PER_NODE * static_cast<std::size_t>(objects));
  std::size_t size = 0;
  for (auto _ : state) {
    size = save_graph(root, BINARY, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  // With items counted as objects, a steady cost per object shows as the same item rate at every
  // size.
  state.SetItemsProcessed(static_cast<std::int64_t>(objects) * state.iterations());
  destroy_graph(root);
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
// The sizes run 1,000, 10,000, 100,000 and 1,000,000.
BENCHMARK(BM_ModelFileSaveScaled)->Name("spl/save_binary_graph")->RangeMultiplier(10)->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

void BM_ModelFileRestoreScaled(benchmark::State &state) {
  const int objects = static_cast<int>(state.range(0));
  set_change_logging(0);
  std::vector<BenchNode *> nodes;
  BenchNode *root = make_graph(nodes, objects);
  std::vector<char> buffer(BINARY_BYTES_PER_NODE * static_cast<std::size_t>(objects));
  const std::size_t size = save_graph(root, BINARY, buffer);
  // The original goes before timing starts, so at the largest size two graphs of a million nodes
  // are never alive together.
  destroy_graph(root);
  for (auto _ : state) {
    FILE *file = fmemopen(buffer.data(), size, "rb");
    ModelObject *restored = restore_object(file, BINARY.text);
    std::fclose(file);
    state.PauseTiming();
    destroy_graph(restored);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(objects) * state.iterations());
  opt_save_untagged_binary.set_int(1);
  set_change_logging(1);
}
BENCHMARK(BM_ModelFileRestoreScaled)->Name("spl/restore_binary_graph")->RangeMultiplier(10)->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
