#pragma once
// A search cell of a found-point set's start-point search. The base record stands for the whole
// normalised domain; the start-point search derives its cells from it with their boxes and tests.

#include "runtime/values/param_box.h"

class Conic2;
class FoundPointSet;

class DomainCell {
 public:
  explicit DomainCell(FoundPointSet *owner_) : owner(owner_) {}
  DomainCell(const DomainCell &) = delete;
  DomainCell &operator=(const DomainCell &) = delete;
  virtual ~DomainCell() = default;

  // 1 when the cell should also be searched for a singular point.
  virtual int wants_singular_search() const { return 1; }
  // The cell in normalised parameters: the whole unit square.
  virtual void box(ParamBox *out) const;
  // 1 when the cell holds the point.
  virtual int contains(Conic2 *p) const;

  FoundPointSet *owner;
  DomainCell *next = nullptr;
  int processed = 0;
};
