/*
 * Gathers timed runs by case and library, then prints each case that has both a kernel run and a
 * peer run as one row. ReportRuns fills cases_ and notes each new key in order_; Finalize walks
 * order_ so that rows come out in the order the cases were first seen, which the sorted map alone
 * would lose.
 */
#include "peer_report.h"

#include <algorithm>
#include <cstdio>

namespace {

const char KERNEL_LIBRARY[] = "spl";

// Gives -1 for a counter the run did not set. Shares are never negative, so the sign alone tells a
// missing counter from a share of zero.
double counter(const benchmark::BenchmarkReporter::Run &run, const char *name) {
  auto it = run.counters.find(name);
  return it == run.counters.end() ? -1.0 : static_cast<double>(it->second);
}

}  // namespace

void PeerReporter::ReportRuns(const std::vector<Run> &runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs) {
    // Aggregates such as the mean and the median arrive as runs too and are left out; zero
    // iterations would divide by zero below.
    if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    const std::string name = run.run_name.function_name;
    const size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    // Time per item: from the item rate when the benchmark counts items, else per iteration.
    double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
    const double rate = counter(run, "items_per_second");
    // A rate of 2e6 items per second gives 500 ns.
    if (rate > 0.0) ns = 1e9 / rate;
    // Runs of one case with other arguments are other cases.
    const std::string &args = run.run_name.args;
    // "occt/sweep" with argument 8 becomes library "occt" and key "sweep/8".
    const std::string key = name.substr(slash + 1) + (args.empty() ? "" : "/" + args);
    const std::string library = name.substr(0, slash);
    // Must come before the lookup by cases_[key], which creates the entry and would hide that the
    // key is new.
    if (cases_.find(key) == cases_.end()) order_.push_back(key);
    std::vector<Entry> &entries = cases_[key];
    // Over repetitions each library keeps its fastest run, the one least disturbed by the
    // machine's other work.
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry &e) { return e.library == library; });
    if (same == entries.end())
      entries.push_back(Entry{library, ns, counter(run, "agree"), counter(run, "peer_farther")});
    else if (ns < same->ns_per_item)
      same->ns_per_item = ns;
  }
}

void PeerReporter::Finalize() {
  bool header = false;
  for (const std::string &key : order_) {
    const std::vector<Entry> &entries = cases_[key];
    const Entry *kernel = nullptr;
    const Entry *best = nullptr;
    for (const Entry &e : entries) {
      if (e.library == KERNEL_LIBRARY) kernel = &e;
      else if (best == nullptr || e.ns_per_item < best->ns_per_item) best = &e;
    }
    // A row needs both sides, as the ratio divides the kernel's time by the best peer's.
    if (kernel == nullptr || best == nullptr) continue;
    if (!header) {
      std::printf("\n%-44s %12s %28s %10s  %s\n", "case", "kernel ns", "peers ns", "ratio",
                  "answers");
      header = true;
    }
    std::string peers, answers;
    char buffer[160];
    for (const Entry &e : entries) {
      if (&e == kernel) continue;
      std::snprintf(buffer, sizeof buffer, "%s%s %.1f", peers.empty() ? "" : ", ", e.library.c_str(),
                    e.ns_per_item);
      peers += buffer;
      if (e.agree < 0.0) {
        std::snprintf(buffer, sizeof buffer, "%s%s unchecked", answers.empty() ? "" : ", ",
                      e.library.c_str());
      } else if (e.peer_farther >= 0.0) {
        std::snprintf(buffer, sizeof buffer, "%s%s %.1f%% agree, %.1f%% farther",
                      answers.empty() ? "" : ", ", e.library.c_str(), 100.0 * e.agree,
                      100.0 * e.peer_farther);
      } else {
        std::snprintf(buffer, sizeof buffer, "%s%s %.1f%% agree", answers.empty() ? "" : ", ",
                      e.library.c_str(), 100.0 * e.agree);
      }
      answers += buffer;
    }
    // A ratio below 1 means the kernel is faster: 50 ns against 100 ns prints 0.500.
    std::printf("%-44s %12.1f %28s %10.3f  %s (best: %s)\n", key.c_str(), kernel->ns_per_item,
                peers.c_str(), kernel->ns_per_item / best->ns_per_item, answers.c_str(),
                best->library.c_str());
  }
  std::fflush(stdout);
}
