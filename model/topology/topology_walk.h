#pragma once
// Bounds for walks over topology rings, lists and trees. A ring or list of objects of one class
// can hold no more distinct members than the class's pool has live elements, so a walk that takes
// more steps than that is going round a corrupt cycle: it raises instead of running for ever.

class BlockPool;

class TopologyWalk {
 public:
  // A budget of one step more than the pool's live elements; raises code when it runs out.
  TopologyWalk(BlockPool &pool, int code);
  // Counts one step of the walk.
  void step() {
    if (--remaining_ < 0) fail();
  }

 private:
  [[noreturn]] void fail() const;
  long remaining_;
  int code_;
};

// A guard for walks over lists whose members come from many pools (attribute lists): Brent's
// cycle test, which costs nothing to set up and raises code once the walk has gone round a cycle.
class TopologyCycleGuard {
 public:
  explicit TopologyCycleGuard(int code) : code_(code) {}
  // Counts one step onto node.
  void step(const void *node) {
    if (node == saved_) fail();
    if (++length_ == power_) {
      saved_ = node;
      power_ *= 2;
      length_ = 0;
    }
  }

 private:
  [[noreturn]] void fail() const;
  const void *saved_ = nullptr;
  long power_ = 1;
  long length_ = 0;
  int code_;
};

// Live elements of the pool (objects and backups alike); 0 for a pool never used.
long topology_pool_live_count(BlockPool &pool);
