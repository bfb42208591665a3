#pragma once
// GenericDef: a definition of a class the registry lacks, kept as the tokens of its group so that
// saving the model writes the same group, name and data again.

#include "model/files/shared_def.h"
#include "model/files/stream_token_list.h"

class GenericDef final : public SharedDef {
 public:
  // name: copied.
  explicit GenericDef(const char *name);
  ~GenericDef() override;

  // Prints a notice naming the class on standard output, then reads the group's tokens up to and
  // including its end from the current stream.
  static GenericDef *restore(const char *name);

  int is_generic() const override { return 1; }
  const char *class_name() const override { return name_; }
  void save() const override;
  void debug_print(const char *label, int flags, FILE *stream) const override;

  StreamTokenList tokens;

 private:
  char *name_;
};
