#pragma once
// HostDeletable: the base of the kernel's value objects that a host may hold and delete
// (definitions, streams and the like; not model objects, which go through the operations). Its
// virtual destructor is its first virtual operation, so lib_delete_object reaches the kernel's
// own destructor and heap whatever runtime the host uses.

class HostDeletable {
 public:
  virtual ~HostDeletable() = default;
};
