#pragma once
// Test-only classes for the model-file machinery: FileNode (below ModelObject) holds a field of
// every kind a record can carry (references, int, double, logical, position, vector, string and a
// shared definition as a nested record); FileLeaf below it adds a double and a reference. Two test
// definitions, DefTestCircle and DefTestPair (which nests two definitions), are written by name.
// model_file_dump gives a canonical, address-free text of a graph for comparing graphs.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/files/shared_def.h"
#include "model/objects/model_class.h"
#include "runtime/values/vector_types.h"
#include "tests/support/raised_code.h"

extern int g_type_code_file_node;
extern int g_type_code_file_leaf;

class FileNode;

constexpr int FILE_NODE_LABEL_MAX = 31;

struct FileNodeFields {
  FileNode *next;
  FileNode *partner;
  int count;
  double weight;
  int flag;
  Point3 position;
  Vector3 direction;
  char label[FILE_NODE_LABEL_MAX + 1];
  SharedDef *shape;  // one reference held by every object, backups included
  void prepare_backup() { shared_def_retain(shape); }
};

class FileNode : public ModelClass<FileNode, ModelObject, FileNodeFields> {
  MODEL_CLASS_STATICS(FileNode, "FileNode", g_type_code_file_node);

 public:
  FileNode();
  ~FileNode() override;

  void set_next(FileNode *node);
  void set_partner(FileNode *node);
  void set_shape(SharedDef *def);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FileNode &source);
  void fix_pointers_data(ModelObject **table);

  // FileNode and FileLeaf objects in memory.
  static int s_live;
};

struct FileLeafFields {
  double extra;
  FileNode *owner;
};

class FileLeaf final : public ModelClass<FileLeaf, FileNode, FileLeafFields> {
  MODEL_CLASS_STATICS(FileLeaf, "FileLeaf", g_type_code_file_leaf);

 public:
  FileLeaf() = default;
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FileLeaf &source);
  void fix_pointers_data(ModelObject **table);
};

class DefTestCircle final : public SharedDef {
 public:
  explicit DefTestCircle(double r) : radius(r) { ++s_live; }
  ~DefTestCircle() override { --s_live; }
  const char *class_name() const override { return "DefTestCircle"; }
  int equals(const SharedDef *other) const override;
  void save() const override;
  void debug_print(const char *label, int flags, FILE *stream) const override;
  double radius;
  // Circles in memory.
  static int s_live;
};

class DefTestPair final : public SharedDef {
 public:
  DefTestPair(SharedDef *a, SharedDef *b);
  ~DefTestPair() override;
  const char *class_name() const override { return "DefTestPair"; }
  void save() const override;
  void debug_print(const char *label, int flags, FILE *stream) const override;
  SharedDef *first;
  SharedDef *second;
};

// A node with its fields filled from seed.
FileNode *file_node_make(int seed);
FileLeaf *file_leaf_make(int seed);

// The graph reachable from the roots: one line per object in the order of a walk from the roots,
// references as walk numbers, definitions by content and by their number among the distinct
// definitions met.
std::string model_file_dump(const std::vector<ModelObject *> &roots);


// A temporary binary file holding bytes, positioned at its start; the caller closes it.
FILE *file_with_bytes(const std::string &bytes);
// Closes its file when it goes; made before a stream over the file, it goes after the stream,
// which hands its buffered bytes to the file at its end.
struct ScopedFile {
  explicit ScopedFile(FILE *f) : file(f) {}
  ~ScopedFile() {
    if (file != nullptr) std::fclose(file);
  }
  ScopedFile(const ScopedFile &) = delete;
  ScopedFile &operator=(const ScopedFile &) = delete;
  operator FILE *() const { return file; }
  FILE *file;
};

// The four bytes the binary encodings write for the int v (little-endian).
std::string le32(int v);
// Whether code is among the warnings raised since they were last cleared.
bool warned(int code);

// The whole contents of file; its position is left at the end.
std::string file_bytes(FILE *file);
// The bytes save_object writes for root (the text encoding when text is set).
std::string model_file_save_bytes(ModelObject *root, int text);
// What restore_object answers for a file holding bytes.
ModelObject *model_file_restore_bytes(const std::string &bytes, int text);

// Save options and version back at their defaults.
void model_file_settings_reset();
