// The change log's hot paths: a setter's first change in a step (which makes the backup and its
// record) and the roll-back of a failed step of 100,000 changed objects.

#include <benchmark/benchmark.h>

#include <vector>

#include "model/objects/change_step.h"
#include "model/objects/model_class.h"

int g_type_code_bench_item = TYPE_CODE_UNREGISTERED;

class BenchItem;

struct BenchItemFields {
  BenchItem *next;
  double weight;
  int value;
};

class BenchItem final : public ModelClass<BenchItem, ModelObject, BenchItemFields> {
  MODEL_CLASS_STATICS(BenchItem, "BenchItem", g_type_code_bench_item);

 public:
  void set_value(int new_value) {
    backup();
    value = new_value;
  }
  void debug_print(FILE *stream) const override { ModelObject::debug_print(stream); }
  void collect_references(ObjectList *list) const override { ModelObject::collect_references(list); }
  void save_data(ObjectList *saved) const { ModelObject::save_data(saved); }
  void restore_data() { ModelObject::restore_data(); }
  void copy_data(ObjectList *index, const BenchItem &source) { ModelObject::copy_data(index, source); }
  void fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
};

MODEL_CLASS_DEFINE(BenchItem);

namespace {

std::vector<BenchItem *> make_items(int count) {
  set_keep_history(0);
  change_step_begin(0);
  std::vector<BenchItem *> items;
  items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(new BenchItem());
  change_step_end(1, 0);
  return items;
}

void lose_items(std::vector<BenchItem *> &items) {
  change_step_begin(0);
  for (BenchItem *item : items) item->lose();
  change_step_end(1, 0);
  change_history_close();
  items.clear();
}

void BM_SetterWithBackup(benchmark::State &state) {
  std::vector<BenchItem *> items = make_items(static_cast<int>(state.range(0)));
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change_step_begin(0);  // frees the previous step's backups
    state.ResumeTiming();
    for (BenchItem *item : items) item->set_value(++value);
    state.PauseTiming();
    change_step_end(1, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  lose_items(items);
}
BENCHMARK(BM_SetterWithBackup)->Arg(1000);

// The same setters once the step already holds every backup: the cost of the record test alone.
void BM_SetterAlreadyBackedUp(benchmark::State &state) {
  std::vector<BenchItem *> items = make_items(static_cast<int>(state.range(0)));
  change_step_begin(0);
  for (BenchItem *item : items) item->set_value(0);
  int value = 0;
  for (auto _ : state) {
    for (BenchItem *item : items) item->set_value(++value);
  }
  change_step_end(1, 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  lose_items(items);
}
BENCHMARK(BM_SetterAlreadyBackedUp)->Arg(1000);

void BM_RollBackFailedStep(benchmark::State &state) {
  std::vector<BenchItem *> items = make_items(static_cast<int>(state.range(0)));
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change_step_begin(0);
    for (BenchItem *item : items) item->set_value(++value);
    change_step_end(0, 0);
    state.ResumeTiming();
    change_step_begin(0);  // rolls the failed step back: every record undone, every backup freed
    state.PauseTiming();
    change_step_end(1, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  lose_items(items);
}
BENCHMARK(BM_RollBackFailedStep)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
