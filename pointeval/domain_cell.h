#pragma once
// A search cell of a found-point set's start-point search. The base record stands for the whole
// normalised domain; the start-point search derives its cells from it with their boxes and tests.

class FoundPointSet;

class DomainCell {
 public:
  explicit DomainCell(FoundPointSet *owner_) : owner(owner_) {}
  DomainCell(const DomainCell &) = delete;
  DomainCell &operator=(const DomainCell &) = delete;
  virtual ~DomainCell() = default;

  FoundPointSet *owner;
  DomainCell *next = nullptr;
  int processed = 0;
};
