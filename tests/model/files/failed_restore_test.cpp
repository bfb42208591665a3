// A restore that fails, at any point and for any reason, leaves nothing of itself behind even when
// the step it ran in is committed (as a worker that catches the error and goes on would), and
// hands the caller's list back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/tagged_model_stream.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/allocation_failure.h"
#include "tests/model/files/model_file_test_fixture.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

struct SavedFile {
  std::string what;
  std::string bytes;
  int text;
  // What the whole file restores to, one line per object.
  std::string dump;
};

std::string joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

std::string dump_of(ModelObject *root) {
  if (dynamic_cast<Body *>(root) != nullptr) return joined(topology_dump(root));
  return model_file_dump({root});
}

std::string save_list(const std::vector<ModelObject *> &roots, int text) {
  FILE *file = std::tmpfile();
  ObjectList list;
  for (ModelObject *root : roots) list.add(root);
  save_object_list(file, text, &list);
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

// Two roots, so that a restore appends more than once to the caller's list.
std::vector<ModelObject *> two_node_graph() {
  FileNode *a = file_node_make(1);
  FileLeaf *b = file_leaf_make(2);
  auto *circle = new DefTestCircle(1.5);
  a->set_next(b);
  b->owner = a;
  a->set_shape(circle);
  b->set_shape(new DefTestPair(circle, new DefTestCircle(2.0)));
  return {a, b};
}

// Each file is made in a step that is rolled back, so that only its bytes stay.
std::vector<SavedFile> saved_files() {
  struct Way {
    const char *what;
    bool cube;
    int minor;
    int text;
    int untagged;
  } const ways[] = {
      {"version 100 binary cube", true, 0, 0, 1},
      {"version 100 text cube", true, 0, 1, 1},
      {"tagged cube", true, 5, 0, 0},
      {"text nodes", false, 5, 1, 1},
      {"tagged nodes", false, 5, 0, 0},
      {"version 104 binary nodes", false, 4, 0, 1},
  };
  std::vector<SavedFile> files;
  for (const Way &way : ways) {
    change_step_begin(0);
    model_file_settings_reset();
    set_save_version(1, way.minor);
    opt_save_untagged_binary.set_int(way.untagged);
    std::vector<ModelObject *> roots;
    if (way.cube) {
      roots = {cube_build().body};
    } else {
      roots = two_node_graph();
    }
    files.push_back({way.what, save_list(roots, way.text), way.text, ""});
    change_step_end(0, 1);
  }
  // Records of classes no kernel registers: the nodes' text with the first record's class and the
  // leaf's renamed, so that one record is wholly unknown and one below a known class.
  std::string unknown = files[3].bytes;
  unknown.replace(unknown.find("FileNode"), 8, "Ghost");
  unknown.replace(unknown.find("FileLeaf"), 8, "Shade");
  files.push_back({"text of unknown classes", unknown, 1, ""});
  model_file_settings_reset();
  return files;
}

class FailedRestoreTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    files = saved_files();
    // An object the caller's list held before, made in a step of its own.
    change_step_begin(0);
    standing = file_node_make(42);
    change_step_end(1, 0);
    change_step_finish();
    for (SavedFile &file : files) file.dump = whole_dump(file);
  }

  void TearDown() override {
    change_step_begin(0);
    standing->lose();
    change_step_end(1, 0);
    change_step_finish();
    ModelTest::TearDown();
  }

  std::string whole_dump(const SavedFile &file) {
    change_step_begin(0);
    FILE *stream = file_with_bytes(file.bytes);
    ObjectList roots;
    EXPECT_EQ(restore_object_list(stream, file.text, &roots), 1) << file.what;
    std::fclose(stream);
    std::string dump = roots.count() > 0 ? dump_of(roots.get(0)) : "";
    change_step_end(0, 1);
    return dump;
  }

  struct Outcome {
    bool failed;
    int code;
  };

  // Restores bytes into a list that holds the standing object, inside a step. A failed restore's
  // step is committed and must leave the pools and the list as they were; a restore that passes is
  // rolled back, and must have read the whole file's model.
  Outcome restore_and_commit(const SavedFile &file, const std::string &bytes, long failing_allocation = -1) {
    ObjectList roots;
    roots.add(standing);
    // The history of the steps before goes first, so that the count holds the model alone.
    change_history_close();
    const auto live = pool_live_elements();
    change_step_begin(0);
    FILE *stream = file_with_bytes(bytes);
    int result = 0;
    allocation_failure_arm(failing_allocation);
    const int code = raised_or_no_memory([&] { result = restore_object_list(stream, file.text, &roots); });
    allocation_failure_arm(-1);
    std::fclose(stream);
    const bool failed = code != 0 || result == 0;
    if (failed) {
      EXPECT_EQ(roots.count(), 1) << "the caller's list is handed back as it was";
      EXPECT_EQ(roots.get(0), standing);
      change_step_end(1, 0);
      change_history_close();
      EXPECT_EQ(pool_live_elements(), live) << "an object of the failed restore is alive";
    } else {
      EXPECT_GE(roots.count(), 2);
      if (roots.count() >= 2) {
        EXPECT_EQ(dump_of(roots.get(1)), file.dump) << "a restore passed with wrong data";
      }
      change_step_end(0, 1);
    }
    return {failed, code};
  }

  std::vector<SavedFile> files;
  FileNode *standing = nullptr;
};

TEST_F(FailedRestoreTest, EveryCutOfEveryFileLeavesNothingInACommittedStep) {
  for (const SavedFile &file : files) {
    SCOPED_TRACE(file.what);
    for (std::size_t length = 0; length < file.bytes.size(); ++length) {
      SCOPED_TRACE(length);
      const Outcome outcome = restore_and_commit(file, file.bytes.substr(0, length));
      // Only the blank after a text file's last record may go without loss.
      if (file.text == 0 || file.bytes.find_first_not_of(" \n", length) != std::string::npos) {
        EXPECT_TRUE(outcome.failed) << "a cut file must not pass for whole";
      }
    }
    EXPECT_FALSE(restore_and_commit(file, file.bytes).failed);
  }
}

TEST_F(FailedRestoreTest, DamagedFilesLeaveNothingInACommittedStep) {
  const SavedFile &cube = files[0];
  const SavedFile &text_nodes = files[3];
  std::string unknown_last = cube.bytes;
  // The last record of a version 100 cube comes after its body has made its region.
  const std::size_t last_name = unknown_last.rfind("Vertex");
  ASSERT_NE(last_name, std::string::npos);
  unknown_last[last_name] = 'W';
  std::string cut_name = text_nodes.bytes;
  cut_name.resize(cut_name.find("FileLeaf") + 4);
  const struct {
    const char *what;
    const SavedFile &file;
    std::string bytes;
    int code;
  } cases[] = {
      {"a version 100 record of a class not registered after the body", cube, unknown_last,
       MSG_MODEL_FILE_PARTLY_KNOWN_CLASS},
      {"a text file cut inside a class name", text_nodes, cut_name, MSG_STREAM_SHORT_READ},
      {"a tagged header cut after its signature", files[2], files[2].bytes.substr(0, TAGGED_SIGNATURE_LENGTH + 5),
       MSG_STREAM_SHORT_READ},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = restore_and_commit(c.file, c.bytes);
    EXPECT_EQ(outcome.code, c.code);
  }
}

TEST_F(FailedRestoreTest, ACutTaggedHeaderReportsTheCut) {
  const SavedFile &tagged = files[4];
  for (int length = TAGGED_SIGNATURE_LENGTH; length < TAGGED_SIGNATURE_LENGTH + 16; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(restore_and_commit(tagged, tagged.bytes.substr(0, static_cast<std::size_t>(length))).code,
              MSG_STREAM_SHORT_READ);
  }
}

TEST_F(FailedRestoreTest, EveryFailedAllocationLeavesNothingAndTheCallersList) {
  if (!allocation_failure_available()) GTEST_SKIP() << "the sanitizers own the allocator";
  // Far more allocations than any of these restores makes: the sweep ends when none fails.
  constexpr long ALLOCATION_LIMIT = 100000;
  for (const SavedFile &file : files) {
    SCOPED_TRACE(file.what);
    // With no spare node a root's append takes a new block; with one, the second root's does.
    for (int spare_nodes = 0; spare_nodes < 2; ++spare_nodes) {
      SCOPED_TRACE(spare_nodes);
      long failing = 0;
      for (; failing < ALLOCATION_LIMIT; ++failing) {
        SCOPED_TRACE(failing);
        ObjectListPoolDrain drain;
        drain.use_up_nodes(spare_nodes);
        const Outcome outcome = restore_and_commit(file, file.bytes, failing);
        if (allocation_failure_counted() <= failing) {
          EXPECT_FALSE(outcome.failed) << "no allocation failed";
          break;
        }
        if (outcome.failed) {
          EXPECT_EQ(outcome.code, MSG_POOL_NO_MEMORY);
        }
      }
      EXPECT_LT(failing, ALLOCATION_LIMIT);
    }
  }
}

}  // namespace
