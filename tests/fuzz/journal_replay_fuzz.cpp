// Fuzz target: replays arbitrary bytes as a journal. The bytes go to a file, the replay reads the
// version and then replays call after call until it reports a replay error or the command bound is
// reached; every replayed call runs in its operation's frame, so a damaged value must come back
// as a code. History is kept while the replay runs and undone afterwards, so that whatever the
// calls made is freed again before the next input.
//
// With JOURNAL_FUZZ_SEED_DIR set the target writes seed journals there instead (real calls with
// the journal on) and exits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "model/objects/change_history.h"
#include "model/objects/change_step.h"
#include "model/objects/journal_replay.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/edges/straight_edge_operation.h"
#include "platform/library_entry.h"
#include "runtime/values/vector_types.h"

namespace {

// Calls one input may replay: a journal of many short records must not run for ever.
constexpr int k_replay_command_bound = 200;
// The first replay error code; anything below is the replayed call's own result.
constexpr int k_first_replay_error = 27001;
constexpr int k_last_replay_error = 27999;

std::string g_journal_path;

void write_seeds(const char *directory) {
  const Point3 origin(0, 0, 0), end(1, 2, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Point3 not_a_point(nan, 0, 0);
  struct Seed {
    const char *name;
    const Point3 *start;
    const Point3 *end;
    bool delete_edge;
    bool boolean_of_edge;  // a boolean naming the edge for both bodies: refused, and recorded
  };
  const Seed seeds[] = {{"edge", &origin, &end, false, false},
                        {"edge_deleted", &origin, &end, true, false},
                        {"edge_in_a_boolean", &origin, &end, false, true},
                        {"edge_refused", &not_a_point, &end, false, false},
                        {"edge_too_short", &origin, &origin, false, false}};
  for (const Seed &seed : seeds) {
    const std::string path = std::string(directory) + "/" + seed.name + ".jnl";
    OpResult result;
    if (op_journal_start(&result, 1, path.c_str(), 0)->code != 0) std::abort();
    Edge *edge = nullptr;
    op_straight_edge(&result, seed.start, seed.end, &edge);
    if (seed.boolean_of_edge && edge != nullptr) {
      Body *as_body = reinterpret_cast<Body *>(static_cast<ModelObject *>(edge));
      Body *out = nullptr;
      op_boolean(&result, as_body, as_body, BOOLEAN_UNION, &out);
    }
    if (seed.delete_edge && edge != nullptr) op_delete_object(&result, edge);
    op_journal_start(&result, 0, nullptr, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    std::abort();
  }
  if (const char *seed_directory = std::getenv("JOURNAL_FUZZ_SEED_DIR")) {
    write_seeds(seed_directory);
    std::exit(0);
  }
  const char *directory = std::getenv("TMPDIR");
  g_journal_path = std::string(directory != nullptr ? directory : "/tmp") + "/journal_replay_fuzz." +
                   std::to_string(static_cast<long>(getpid())) + ".jnl";
  set_keep_history(1);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FILE *file = std::fopen(g_journal_path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written) return 0;
  // The history of the input before goes first.
  delete change_history_close();
  if (journal_replay_open(g_journal_path.c_str()) != 0) {
    journal_replay_read_int();
    for (int call = 0; call < k_replay_command_bound; ++call) {
      const int code = journal_replay_next();
      if (code >= k_first_replay_error && code <= k_last_replay_error) break;
    }
    journal_replay_close();
  }
  if (change_step_depth() != 0) {
    std::fprintf(stderr, "a replay left %d change steps open\n", change_step_depth());
    std::abort();
  }
  // Undo everything the replayed calls made, so that nothing builds up from input to input.
  ChangeHistory *history = change_history_close();
  if (history != nullptr && change_history_restore(history) != 1) {
    std::fprintf(stderr, "the replay's history could not be undone\n");
    std::abort();
  }
  delete history;
  return 0;
}
