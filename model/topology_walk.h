#pragma once
// Bounds for walks over topology rings, lists and trees. A ring or list of objects of one class
// can hold no more distinct members than the class's pool has live elements, so a walk that takes
// more steps than that is going round a corrupt cycle: it raises instead of running for ever.

class BlockPool;

class TopologyWalk {
 public:
  // A budget of one step more than the pool's live elements; raises code when it runs out.
  TopologyWalk(BlockPool &pool, int code);
  // A budget of every pool's live elements, for lists whose members come from many classes.
  explicit TopologyWalk(int code);
  // Counts one step of the walk.
  void step() {
    if (--remaining_ < 0) fail();
  }

 private:
  [[noreturn]] void fail() const;
  long remaining_;
  int code_;
};

// Live elements of the pool (objects and backups alike); 0 for a pool never used.
long topology_pool_live_count(BlockPool &pool);
// Live elements of all pools.
long topology_all_pools_live_count();
