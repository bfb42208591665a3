// Conversions by a kernel that does not know a file's classes: the kept data it writes back reads,
// in a kernel that knows them, as the model that was first saved, in every encoding and version it
// converts to; where it cannot keep the data faithfully it refuses with a code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/objects/class_info.h"
#include "model/objects/object_list.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"
#include "tests/support/raised_code.h"

namespace {

enum Encoding { TEXT, BINARY, TAGGED };

struct Form {
  Encoding encoding;
  int minor;
  // The code the conversion into this form refuses with, or 0.
  int refusal = 0;
};

// While it lives, the registry lacks FileNode and with it FileLeaf below it.
class FileNodeUnregistered {
 public:
  FileNodeUnregistered() { class_info_unlink(&g_class_roots, &FileNode::s_class_info); }
  ~FileNodeUnregistered() {
    FileNode::s_class_info.next = g_class_roots;
    g_class_roots = &FileNode::s_class_info;
  }
  FileNodeUnregistered(const FileNodeUnregistered &) = delete;
  FileNodeUnregistered &operator=(const FileNodeUnregistered &) = delete;
};

// Two roots whose definitions are shared: the circle by both nodes, once inside the pair.
std::vector<ModelObject *> shared_graph() {
  FileNode *a = file_node_make(1);
  FileLeaf *b = file_leaf_make(2);
  auto *circle = new DefTestCircle(1.5);
  a->set_next(b);
  b->owner = a;
  a->set_shape(circle);
  b->set_shape(new DefTestPair(circle, new DefTestCircle(2.0)));
  return {a, b};
}

// Saves the roots in the form; the code raised, the bytes in *bytes.
int save_in(const std::vector<ModelObject *> &roots, const Form &form, std::string *bytes) {
  model_file_settings_reset();
  set_save_version(1, form.minor);
  opt_save_untagged_binary.set_int(form.encoding == TAGGED ? 0 : 1);
  FILE *file = std::tmpfile();
  ObjectList list;
  for (ModelObject *root : roots) list.add(root);
  const int code = raised_code([&] { save_object_list(file, form.encoding == TEXT ? 1 : 0, &list); });
  *bytes = file_bytes(file);
  std::fclose(file);
  return code;
}

std::vector<ModelObject *> restore_all(const std::string &bytes, Encoding encoding) {
  FILE *file = file_with_bytes(bytes);
  ObjectList list;
  EXPECT_EQ(raised_code([&] { EXPECT_EQ(restore_object_list(file, encoding == TEXT ? 1 : 0, &list), 1); }), 0);
  std::fclose(file);
  std::vector<ModelObject *> roots;
  for (int i = 0; i < list.count(); ++i) roots.push_back(list.get(i));
  return roots;
}

struct ConversionPath {
  const char *what;
  Form source;
  std::vector<Form> conversions;
};

class KeptDataConversion : public ModelFileTest, public ::testing::WithParamInterface<ConversionPath> {};

TEST_P(KeptDataConversion, ReadsAsTheFirstModelOrIsRefused) {
  const ConversionPath &path = GetParam();
  const std::vector<ModelObject *> model = shared_graph();
  const std::string dump = model_file_dump({model[0]});
  std::string bytes;
  ASSERT_EQ(save_in(model, path.source, &bytes), 0);
  Encoding encoding = path.source.encoding;
  for (const Form &form : path.conversions) {
    SCOPED_TRACE(testing::Message() << "into encoding " << form.encoding << " at 10" << form.minor);
    std::string converted;
    int code = 0;
    {
      FileNodeUnregistered unknown;
      const std::vector<ModelObject *> kept = restore_all(bytes, encoding);
      ASSERT_EQ(kept.size(), 2u);
      code = save_in(kept, form, &converted);
    }
    EXPECT_EQ(code, form.refusal);
    if (code != 0) break;
    // A save below 105 asked for tagged writes the binary encoding.
    encoding = form.encoding == TAGGED && form.minor < 5 ? BINARY : form.encoding;
    const std::vector<ModelObject *> known = restore_all(converted, encoding);
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(model_file_dump({known[0]}), dump);
    bytes = converted;
  }
}

const ConversionPath k_paths[] = {
    {"text_103_through_every_encoding", {TEXT, 3}, {{TAGGED, 3, MSG_STREAM_NO_FORM}}},
    {"text_104_through_every_encoding", {TEXT, 4}, {{TAGGED, 4, MSG_STREAM_NO_FORM}}},
    {"text_105_through_every_encoding", {TEXT, 5}, {{TAGGED, 5}, {BINARY, 5, MSG_STREAM_NO_FORM}}},
    {"text_105_to_tagged_and_back", {TEXT, 5}, {{TAGGED, 5}, {TEXT, 5}, {TEXT, 4}, {TEXT, 5}}},
    {"text_103_to_text_103", {TEXT, 3}, {{TEXT, 3}, {TEXT, 3}}},
    {"text_103_to_a_grouped_version", {TEXT, 3}, {{TAGGED, 5, MSG_STREAM_NO_FORM}}},
    {"text_104_to_text_103", {TEXT, 4}, {{TEXT, 3, MSG_STREAM_NO_FORM}}},
    {"tagged_to_text_105", {TAGGED, 5}, {{TEXT, 5}, {TAGGED, 5}}},
    {"tagged_to_text_104", {TAGGED, 5}, {{TEXT, 4}, {TEXT, 5}}},
    {"tagged_to_tagged_and_binary", {TAGGED, 5}, {{TAGGED, 5}, {BINARY, 5}}},
    {"tagged_to_text_103", {TAGGED, 5}, {{TEXT, 3, MSG_STREAM_NO_FORM}}},
};

INSTANTIATE_TEST_SUITE_P(Paths, KeptDataConversion, ::testing::ValuesIn(k_paths),
                         [](const auto &info) { return std::string(info.param.what); });

}  // namespace
