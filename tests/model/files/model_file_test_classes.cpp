/*
 * Provides the small classes, sample values and helpers with which the model file tests save,
 * restore, copy and compare graphs. Nodes write and read their fields in the same order, and
 * shared definitions are read back by functions registered under their class names. During a
 * restore or a copy the links hold record indices in their pointer fields, until the
 * fix_pointers_data methods turn them into addresses through the table of new objects. The dump
 * replaces addresses with numbers, so graphs of the same shape and content give the same text.
 * Live counters show the tests which objects remain.
 */
#include "tests/model/files/model_file_test_classes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def_io.h"
#include "model/files/stream_token.h"
#include "model/files/stream_token_list.h"
#include "model/objects/foreign_class_data.h"
#include "model/objects/object_list.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "runtime/settings/named_option.h"
#include "tests/runtime/output_capture.h"

int g_type_code_file_node = TYPE_CODE_UNREGISTERED;
int g_type_code_file_leaf = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(FileNode);
MODEL_CLASS_DEFINE(FileLeaf);

// Goes up in the constructor and down in the destructor of FileNode. A FileLeaf is counted too,
// because it is built on a FileNode.
int FileNode::s_live = 0;
int DefTestCircle::s_live = 0;

namespace {

// The same two words must go to the write and to the read of the flag, or the text form could not
// be read back.
constexpr const char *FLAG_FALSE_WORD = "down";
constexpr const char *FLAG_TRUE_WORD = "up";
// The holder's own int written before its definition from version 103.
constexpr int SHAPE_TAG = 7;
// Files before version 103 name no definition class: the holder reads under this name plus its
// suffix.
constexpr const char *SHAPE_OLD_NAME = "DefTest";
// Old files lead to "DefTest" followed by "Circle", which is the name the circle's reader is
// registered under.
constexpr const char *SHAPE_SUFFIX = "Circle";

// Reads the single number that DefTestCircle::save writes. The new definition is returned without
// being retained; that is up to whoever holds it.
SharedDef *restore_circle() { return new DefTestCircle(ms_read_double()); }

SharedDef *restore_pair() {
  // Made first, so that what it holds goes with it when reading the second half fails.
  auto pair = std::make_unique<DefTestPair>(nullptr, nullptr);
  // No suffix and no old name are given, so each half depends on the class name stored in the
  // file. Each half is retained as soon as it is read, which matches the release in the pair's
  // destructor.
  pair->first = def_restore_shared(nullptr, nullptr, 0);
  shared_def_retain(pair->first);
  pair->second = def_restore_shared(nullptr, nullptr, 0);
  shared_def_retain(pair->second);
  return pair.release();
}

// These objects are built before main runs and tie each class name to its reader, so that a name
// found in a file leads to the right function.
DefClassNode g_circle_node("DefTestCircle", nullptr, &restore_circle);
DefClassNode g_pair_node("DefTestPair", nullptr, &restore_pair);

}  // namespace

// The radius is compared exactly. A null argument or a definition of another class fails the cast
// and gives 0.
int DefTestCircle::equals(const SharedDef *other) const {
  auto *circle = dynamic_cast<const DefTestCircle *>(other);
  return circle != nullptr && circle->radius == radius ? 1 : 0;
}

void DefTestCircle::save() const { ms_write_double(radius); }

void DefTestCircle::debug_print(const char *, int, FILE *stream) const {
  if (stream != nullptr) std::fprintf(stream, "circle %g", radius);
}

// Each half counts as one holding, even if both are the same definition, and the destructor gives
// back exactly these two. Both may be null, as in restore_pair.
DefTestPair::DefTestPair(SharedDef *a, SharedDef *b) : first(a), second(b) {
  shared_def_retain(first);
  shared_def_retain(second);
}

DefTestPair::~DefTestPair() {
  shared_def_release(first);
  shared_def_release(second);
}

// The order must match restore_pair, which reads first and then second.
void DefTestPair::save() const {
  def_write_shared(first);
  def_write_shared(second);
}

void DefTestPair::debug_print(const char *, int, FILE *stream) const {
  if (stream != nullptr) std::fprintf(stream, "pair");
}

FileNode::FileNode() { ++s_live; }

// on_destroy runs first, while the node still has its fields and its shape.
FileNode::~FileNode() {
  on_destroy();
  shared_def_release(shape);
  --s_live;
}

// backup() has to come before the change, while the node still holds its old value. The other
// setters follow the same order.
void FileNode::set_next(FileNode *node) {
  backup();
  next = node;
}

void FileNode::set_partner(FileNode *node) {
  backup();
  partner = node;
}

// The new definition is retained before the old one is released. If both are the same and this
// node is the only holder, the count goes from 1 to 2 and back to 1; the other way round it would
// reach 0 and the definition would be gone before it is stored again.
void FileNode::set_shape(SharedDef *def) {
  backup();
  shared_def_retain(def);
  shared_def_release(shape);
  shape = def;
}

void FileNode::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  count %d weight %g label %s\n", count, weight, label);
}

// The order here, base links first, then next, then partner, decides the numbers that objects get
// in the dump.
void FileNode::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, partner);
}

// The order of these writes is the file format, and restore_data must read in the same order. A
// new field has to be added to both, with a version check if older files are to stay readable.
void FileNode::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(partner, saved);
  ms_write_int(count);
  ms_write_double(weight);
  ms_write_logical(flag, FLAG_FALSE_WORD, FLAG_TRUE_WORD);
  ms_line_break();
  ms_write_point(&position);
  ms_write_vector(&direction);
  ms_write_string(label);
  // From version 103 the definition is written with its class name, after the tag. Before that, a
  // 1 or a 0 says whether a shape follows, and then just its bare values, so the reader has to
  // know the class by itself.
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_int(SHAPE_TAG);
    def_write_shared(shape);
  } else {
    ms_write_int(shape != nullptr ? 1 : 0);
    if (shape != nullptr) shape->save();
  }
}

// After this, next and partner hold record indices dressed up as pointers, because the objects
// they name may not have been read yet. They must not be followed before fix_pointers_data has
// run.
void FileNode::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<FileNode>(obj_read_ref());
  partner = model_index_as_ref<FileNode>(obj_read_ref());
  count = ms_read_int();
  weight = ms_read_double();
  flag = ms_read_logical(FLAG_FALSE_WORD, FLAG_TRUE_WORD);
  ms_read_point(&position);
  ms_read_vector(&direction);
  // The limit must not exceed the size of the label array.
  ms_read_string_into(label, FILE_NODE_LABEL_MAX);
  SharedDef *def = nullptr;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    // Read only to move past the tag; its value is not compared.
    ms_read_int();
    def = def_restore_shared(SHAPE_SUFFIX, nullptr, 0);
  } else if (ms_read_int() != 0) {
    def = def_restore_shared(SHAPE_SUFFIX, SHAPE_OLD_NAME, 0);
  }
  // Nothing is released here, since a newly made node holds no shape yet. The retain is this
  // node's own share, given back in the destructor.
  shared_def_retain(def);
  shape = def;
}

// Works like a restore without a file: links become positions in the list of source objects, which
// fix_pointers_data later looks up among the copies.
void FileNode::copy_data(ObjectList *index, const FileNode &source) {
  ModelObject::copy_data(index, source);
  // Assigning through this reference copies just the FileNodeFields part, all fields at once. The
  // ModelObject part has been dealt with by the call above.
  FileNodeFields &own = *this;
  own = source;
  next = model_index_as_ref<FileNode>(object_list_index_of(index, source.next));
  partner = model_index_as_ref<FileNode>(object_list_index_of(index, source.partner));
  // The assignment copied the shape's address without counting it. Without this retain, the source
  // and the copy would release the same definition twice for one holding.
  shared_def_retain(shape);
}

// Turns the stored indices into addresses of the new objects. The lookup is checked against
// FileNode, so an index that leads to an object of another class raises an error instead of giving
// a wrong pointer.
void FileNode::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(restore_ref_checked<FileNode>(table, model_ref_as_index(next)));
  set_partner(restore_ref_checked<FileNode>(table, model_ref_as_index(partner)));
}

void FileLeaf::debug_print(FILE *stream) const {
  FileNode::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  extra %g\n", extra);
}

void FileLeaf::collect_references(ObjectList *list) const {
  FileNode::collect_references(list);
  object_list_add(list, owner);
}

// Writes its own name ahead of the base's, so the record starts with the chain
// "FileLeaf-FileNode". The leaf's fields come after all those of the node.
void FileLeaf::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  FileNode::save_data(saved);
  ms_write_double(extra);
  obj_write_ref(owner, saved);
}

void FileLeaf::restore_data() {
  FileNode::restore_data();
  extra = ms_read_double();
  owner = model_index_as_ref<FileNode>(obj_read_ref());
}

void FileLeaf::copy_data(ObjectList *index, const FileLeaf &source) {
  FileNode::copy_data(index, source);
  extra = source.extra;
  owner = model_index_as_ref<FileNode>(object_list_index_of(index, source.owner));
}

// There is no setter for owner, so backup() is called here before the field changes.
void FileLeaf::fix_pointers_data(ModelObject **table) {
  FileNode::fix_pointers_data(table);
  backup();
  owner = restore_ref_checked<FileNode>(table, model_ref_as_index(owner));
}

namespace {

// Gives fixed values for a seed: 2 gives a count of -1, flag 0 and "node 2", while 3 gives a label
// with a leading blank. One third has no exact decimal form and 1e-300 is very small, so a text
// save that writes too few digits is noticed. The seed must not be -1, which would divide by zero.
void fill_node(FileNode *node, int seed) {
  node->count = seed * 3 - 7;
  node->weight = seed * 0.1 + 1.0 / 3.0;
  node->flag = seed % 2;
  node->position = Point3(seed, -0.5 * seed, 1e-300 * seed);
  node->direction = Vector3(1.0 / (seed + 1), 2.0, -3.25e7);
  std::snprintf(node->label, sizeof node->label, seed % 3 == 0 ? " blank-led %d" : "node %d", seed);
}

}  // namespace

FileNode *file_node_make(int seed) {
  auto *node = new FileNode();
  fill_node(node, seed);
  return node;
}

FileLeaf *file_leaf_make(int seed) {
  auto *leaf = new FileLeaf();
  fill_node(leaf, seed);
  leaf->extra = -seed * 1.5;
  return leaf;
}

namespace {

// Numbers objects by their place in the list and definitions by when they are first printed. The
// list must be complete before the first line is written, because ref() looks up objects that may
// be printed later.
class Dumper {
 public:
  std::ostringstream out;
  ObjectList objects;
  std::map<const SharedDef *, int> defs;

  int ref(ModelObject *object) { return object == nullptr ? -1 : objects.index_of(object); }

  // Prints a definition in full the first time and by number after that, so sharing is visible.
  // The number is taken before the halves are printed: if a circle is already 0, a pair that holds
  // it gets 1 and a new second circle gets 2, giving "def#1=DefTestPair( def#0 def#2=...)".
  void def(const SharedDef *def) {
    if (def == nullptr) {
      out << " nodef";
      return;
    }
    auto found = defs.find(def);
    if (found != defs.end()) {
      out << " def#" << found->second;
      return;
    }
    int number = static_cast<int>(defs.size());
    defs[def] = number;
    out << " def#" << number << "=" << def->class_name();
    if (auto *circle = dynamic_cast<const DefTestCircle *>(def)) out << "(" << circle->radius << ")";
    if (auto *pair = dynamic_cast<const DefTestPair *>(def)) {
      out << "(";
      this->def(pair->first);
      this->def(pair->second);
      out << ")";
    }
  }

  // Prints the data kept for classes that were not known on restore. References and definitions go
  // through the same numbering as the rest, so they compare equal between two graphs.
  void tokens(const StreamTokenList &list) {
    StreamTokenCursor cursor(list);
    while (StreamToken *token = cursor.next()) {
      out << " [" << token->kind;
      switch (token->kind) {
        case TOKEN_REFERENCE:
          out << " ref " << ref(token->object());
          break;
        case TOKEN_GROUP_BEGIN:
          def(token->definition());
          break;
        case TOKEN_DOUBLE:
          out << " " << token->value.real;
          break;
        default:
          if (token_kind_has_text(token->kind)) {
            out << " '" << token->text() << "'";
          } else if (token->kind <= TOKEN_SHORT || token->kind == TOKEN_INT) {
            // The comparison depends on the order of the token kinds: those up to TOKEN_SHORT are
            // taken as integers unless they carry text. Kinds that fit no case print their number
            // alone.
            out << " " << token->value.integer;
          }
      }
      out << "]";
    }
  }

  void object(ModelObject *object) {
    out << object->type_name() << " attr " << ref(object->first_attribute);
    if (object->foreign_data != nullptr) {
      out << " foreign " << (object->foreign_data->names != nullptr ? object->foreign_data->names : "-");
      tokens(*object->foreign_data->tokens);
    }
    if (auto *node = dynamic_cast<FileNode *>(object)) {
      char numbers[256];
      // Seventeen significant digits tell any two different doubles apart, so a change in the last
      // bit shows up in the dump.
      std::snprintf(numbers, sizeof numbers, " count %d weight %.17g flag %d pos %.17g %.17g %.17g dir %.17g %.17g %.17g",
                    node->count, node->weight, node->flag, node->position.x, node->position.y, node->position.z,
                    node->direction.x, node->direction.y, node->direction.z);
      out << " next " << ref(node->next) << " partner " << ref(node->partner) << numbers << " label '"
          << node->label << "'";
      def(node->shape);
    }
    // A leaf is also a FileNode, so this adds to the node part already printed.
    if (auto *leaf = dynamic_cast<FileLeaf *>(object)) out << " extra " << leaf->extra << " owner " << ref(leaf->owner);
    out << "\n";
  }
};

}  // namespace

// The second loop reads count() again at each step, because collect_references adds to the list
// being walked until nothing new is found. An object already listed must not be added again, or a
// cycle would never end. Printing waits until all objects have their numbers.
std::string model_file_dump(const std::vector<ModelObject *> &roots) {
  Dumper dumper;
  for (ModelObject *root : roots) dumper.objects.add(root);
  for (int i = 0; i < dumper.objects.count(); ++i) dumper.objects.get(i)->collect_references(&dumper.objects);
  for (int i = 0; i < dumper.objects.count(); ++i) dumper.object(dumper.objects.get(i));
  return dumper.out.str();
}

// Empty bytes give an empty file, which the truncation test uses. The rewind lets the restore
// start at the first byte, and the caller closes the file.
FILE *file_with_bytes(const std::string &bytes) {
  FILE *file = std::tmpfile();
  if (file == nullptr) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// Lowest byte first: 105 gives 69 00 00 00 and -3 gives fd ff ff ff in hexadecimal. The shift
// works on an unsigned value so that negative numbers are well defined.
std::string le32(int v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xff);
  return s;
}

// With no warnings the range is empty, and find returns its end, which means false.
bool warned(int code) {
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  return std::find(codes, codes + count, code) != codes + count;
}

std::string file_bytes(FILE *file) { return test_stream_contents(file); }

// Saves one root under the options and version in force; text chooses only between text and
// binary.
std::string model_file_save_bytes(ModelObject *root, int text) {
  FILE *file = std::tmpfile();
  save_object(file, text, root);
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

// Returns null if the file is refused without an error. An error that is raised goes on to the
// caller, which is why the tests wrap this call in raised_code.
ModelObject *model_file_restore_bytes(const std::string &bytes, int text) {
  FILE *file = file_with_bytes(bytes);
  ModelObject *root = restore_object(file, text);
  std::fclose(file);
  return root;
}

// These settings are global and would otherwise carry over from one test to the next. A version of
// 0 means unset, so the next save takes the kernel's own; the options go back to plain binary with
// the count in the header.
void model_file_settings_reset() {
  ms_set_current(nullptr);
  g_save_version = 0;
  g_save_major = 0;
  g_save_minor = 0;
  opt_save_indices.set_int(0);
  opt_save_count_in_header.set_int(1);
  opt_save_untagged_binary.set_int(1);
  opt_share_equal_definitions.set_int(1);
}
