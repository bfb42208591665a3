#pragma once
// CountedStorageHandle: the sharing of a value type that is a handle of one pointer over counted
// storage from the runtime heap, copied only when a shared value is about to change, so passing
// and returning by value costs one count increment. Storage holds reference_count (the handles
// that use it) and capacity, and copies itself with Storage(source, minimum_capacity).

template <class Storage>
class CountedStorageHandle {
 public:
  // The storage, for callers that check sharing.
  const Storage *storage() const { return storage_; }
  // Gives this handle a private copy when the storage is shared.
  void unshare() {
    if (storage_->reference_count >= 2) replace(new Storage(*storage_, -1));
  }

 protected:
  // Takes a use of storage: the way every operation hands out fresh storage.
  explicit CountedStorageHandle(Storage *storage) : storage_(storage) { ++storage_->reference_count; }
  CountedStorageHandle(const CountedStorageHandle &source) : CountedStorageHandle(source.storage_) {}
  CountedStorageHandle &operator=(const CountedStorageHandle &) = delete;
  ~CountedStorageHandle() { release(); }

  // Shares source's storage; safe for self-assignment.
  void share(const CountedStorageHandle &source) {
    ++source.storage_->reference_count;
    release();
    storage_ = source.storage_;
  }
  // Storage of this handle alone with room for minimum_capacity, copied when shared or too small.
  Storage *writable(int minimum_capacity) {
    if (storage_->reference_count >= 2 || storage_->capacity < minimum_capacity)
      replace(new Storage(*storage_, minimum_capacity));
    return storage_;
  }

  Storage *storage_;

 private:
  void release() {
    if (--storage_->reference_count <= 0) delete storage_;
  }
  // The copy is made before the old use is given up, so a failed allocation leaves this handle as
  // it was.
  void replace(Storage *copy) {
    release();
    storage_ = copy;
    ++storage_->reference_count;
  }
};
