#pragma once
// SharedDef: the reference-counted definitions (curve and surface definitions and their
// implementations) that a model file writes once by class name and refers to by number afterwards,
// and DefClassNode, the registry that makes a definition from its class name.

#include <cstdio>

class TextReader;

// Every definition class name begins with this; so do the back-reference name and the old family
// name. The null name, written for a missing definition, does not.
inline constexpr const char *DEF_NAME_PREFIX = "Def";
inline constexpr const char *DEF_NULL_NAME = "NoDef";
// Written with the table number of a definition already written to the file (version 104 on).
inline constexpr const char *DEF_BACK_REFERENCE_NAME = "Def";
// Version 103 files name every class of this family by the family's one name.
inline constexpr const char *DEF_OLD_FAMILY_PREFIX = "DefIc";
inline constexpr int DEF_OLD_FAMILY_PREFIX_LENGTH = 5;
inline constexpr const char *DEF_OLD_FAMILY_NAME = "DefIntersectionCurve";
// Longest class name read from a file, terminator excluded.
inline constexpr int DEF_NAME_MAX = 255;

class SharedDef {
 public:
  SharedDef() = default;
  virtual ~SharedDef() = default;
  SharedDef(const SharedDef &) = delete;
  SharedDef &operator=(const SharedDef &) = delete;

  // 1 for a GenericDef, which keeps a definition of a class the registry lacks.
  virtual int is_generic() const { return 0; }
  virtual const char *class_name() const = 0;
  // Non-zero when other defines the same thing (two equal definitions are read back as one).
  virtual int equals(const SharedDef *) const { return 0; }
  // Writes the definition's data through the stream facade (the class name is written already).
  virtual void save() const = 0;
  virtual void debug_print(const char *label, int flags, FILE *stream) const = 0;

  int reference_count = 0;
};

inline void shared_def_retain(SharedDef *def) {
  if (def != nullptr) ++def->reference_count;
}
// Gives back one reference; the definition is destroyed when the count drops to 0 or below.
inline void shared_def_release(SharedDef *def) {
  if (def != nullptr && --def->reference_count <= 0) delete def;
}

using DefMakeFunction = SharedDef *(*)(TextReader *);
using DefRestoreFunction = SharedDef *(*)();

// Static registration of one definition class, made at load and unlinked at unload.
class DefClassNode {
 public:
  // make: a new definition read from journal text; restore: one read from the current stream.
  DefClassNode(const char *class_name, DefMakeFunction make, DefRestoreFunction restore);
  ~DefClassNode();
  DefClassNode(const DefClassNode &) = delete;
  DefClassNode &operator=(const DefClassNode &) = delete;

  DefClassNode *next = nullptr;
  const char *class_name;
  DefMakeFunction make;
  DefRestoreFunction restore;
};

// Newest first.
extern DefClassNode *g_def_class_list;

// The node whose class name equals name byte for byte, or null.
DefClassNode *def_class_find(const char *name);
// The node's make function with reader; 31002 for a null or unregistered name.
SharedDef *def_make_by_name(const char *name, TextReader *reader);
