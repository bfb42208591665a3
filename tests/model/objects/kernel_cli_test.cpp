// The command-line host, run as a child process from the build tree's bin/ folder beside the
// library's lib/ folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/files/named_file_operations.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "tests/model/files/model_file_test_classes.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/runtime/output_capture.h"

namespace fs = std::filesystem;

namespace {

// What one run of the host left behind. The status is its exit code, or -1 when the shell that ran
// it did not exit normally; both streams are copied in full, so a later run cannot change them.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Gives each test a temporary directory of its own and removes it with everything in it
// afterwards. Tests put their input there with write, pass command lines to run and judge the host
// by its exit status, its two streams and the files it leaves.
class KernelCliTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kernel_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Two steps up from the library: build/lib/library leads to build/lib, then build, and from
    // there to build/bin/kernel-cli.
    cli_ = fs::path(KERNEL_LIBRARY_PATH).parent_path().parent_path() / "bin" / "kernel-cli";
    ASSERT_TRUE(fs::exists(cli_)) << cli_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const char *name, const std::string &text) {
    fs::path path = dir_ / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the host is started on it.
    std::ofstream(path) << text;
    return path;
  }

  // The arguments reach the shell as they are, so one string can carry several words and callers
  // put their own quotes around paths. Each run overwrites the out.txt and err.txt of the run
  // before.
  CliRun run(const std::string &arguments) {
    const fs::path out = dir_ / "out.txt";
    const fs::path err = dir_ / "err.txt";
    const std::string command =
        "'" + cli_.string() + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    // The call waits for the child, so both output files are complete when they are read. It gives
    // a wait status, not an exit code: an exit with 2 must be unpacked by WEXITSTATUS before it
    // compares equal to 2.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_file_contents(out), test_file_contents(err)};
  }

  fs::path dir_;
  fs::path cli_;
};

TEST_F(KernelCliTest, ReplaysAJournalReportingEachCallsCode) {
  // After the leading 105, each record holds a name, its inputs, a group for nested calls and the
  // code. In the restore_objects record 1 is the input, the group is empty and 2001 is the code.
  const fs::path journal = write("session.jnl",
                                 "105 journal_start 1 1 106 0 ( ) 0\n"
                                 "delete_object 0 ( ) 2029\n"
                                 "restore_objects 1 ( ) 2001\n"
                                 "save_objects 1 0 ( ) 0\n");
  const CliRun result = run("replay '" + journal.string() + "'");
  // Calls that end in 2029 and 2001 do not make the replay itself fail; their codes are printed
  // and the exit status stays 0.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "journal_start 0\ndelete_object 2029\nrestore_objects 2001\nsave_objects 0\n");
}

TEST_F(KernelCliTest, ADamagedJournalPrintsTheKernelsMessageAndFails) {
  struct Case {
    const char *what;
    const char *text;
    const char *code;
  };
  // Each text spoils one thing: a name no command has, letters where an object id belongs, or an
  // id that no earlier record introduced. The first case puts a good record ahead of the bad one,
  // so reading gets past the start before it fails.
  const Case cases[] = {
      {"unknown command", "105 journal_start 1 1 106 0 ( ) 0\nno_such_operation 3 ( ) 0\n", "27006"},
      {"garbled input", "105 delete_object zz ( ) 0\n", "27002"},
      {"unmapped object", "105 delete_object 0x7f0000001230 ( ) 0\n", "27008"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path journal = write("damaged.jnl", c.text);
    const CliRun result = run("replay '" + journal.string() + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.code), std::string::npos) << result.err;
  }
  // The same kind of record without the leading 105 is refused, as is a journal that does not
  // exist.
  const fs::path unversioned = write("unversioned.jnl", "delete_object 0 ( ) 0\n");
  EXPECT_EQ(run("replay '" + unversioned.string() + "'").status, 1);
  EXPECT_EQ(run("replay '" + (dir_ / "absent.jnl").string() + "'").status, 1);
}

TEST_F(KernelCliTest, ADamagedModelFileGivesAMessageAndANonZeroExit) {
  const fs::path damaged = write("damaged.model", "this is no model file\n");
  const CliRun listed = run("list '" + damaged.string() + "'");
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("failed with code"), std::string::npos) << listed.err;
  const CliRun converted = run("convert '" + damaged.string() + "' '" + (dir_ / "out.model").string() + "' text");
  EXPECT_EQ(converted.status, 1);
  // A conversion whose input cannot be read must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.model"));
  EXPECT_EQ(run("list '" + (dir_ / "absent.model").string() + "'").status, 1);
}

// Nodes of classes only this test program registers: the command-line host keeps their records as
// data of classes it does not know and writes them back unchanged.
TEST_F(KernelCliTest, RestoresListsAndConvertsAModelFileWrittenByTheTests) {
  // The step stays open until the restored nodes have been compared. Ending it with (0, 1) then
  // rolls back the nodes made here and those restored later.
  change_step_begin(0);
  FileNode *first = file_node_make(1);
  FileNode *second = file_node_make(2);
  // The two nodes point at each other, so saving the first alone must bring in the second and cope
  // with the cycle.
  first->set_next(second);
  second->set_partner(first);
  ObjectList roots;
  roots.add(first);
  // Taken before anything is saved, as the reference for the nodes that come back at the end.
  const std::string original = model_file_dump({first});
  const fs::path text_file = dir_ / "nodes.txt";
  OpResult saved;
  save_objects_to_named_file(&saved, text_file.c_str(), 1, &roots);
  ASSERT_EQ(saved.code, 0);

  const CliRun listed = run("list '" + text_file.string() + "'");
  EXPECT_EQ(listed.status, 0) << listed.err;
  // One root was saved, so one object counts as restored, while the listing counts both nodes. The
  // host has no class for them and counts them as plain modelobject.
  EXPECT_NE(listed.out.find("1 objects restored"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("2 modelobject objects,"), std::string::npos) << listed.out;

  // Records of classes the host does not know are kept as text, so they convert between text files.
  const fs::path old_file = dir_ / "nodes-104.txt";
  const fs::path back_file = dir_ / "nodes-back.txt";
  // The trailing number selects the version written at the head of the output. Without it, as in
  // the way back, the file starts with 105.
  const CliRun to_old = run("convert '" + text_file.string() + "' '" + old_file.string() + "' text 104");
  EXPECT_EQ(to_old.status, 0) << to_old.err;
  EXPECT_EQ(test_file_contents(old_file).substr(0, 4), "104 ");
  const CliRun back = run("convert '" + old_file.string() + "' '" + back_file.string() + "' text");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(test_file_contents(back_file).substr(0, 4), "105 ");

  ObjectList restored;
  OpResult result;
  // The file is restored in this process, where the node classes are registered, so the kept text
  // must turn back into real nodes with their fields and links.
  restore_objects_from_named_file(&result, back_file.c_str(), 1, &restored);
  ASSERT_EQ(result.code, 0);
  ASSERT_EQ(restored.count(), 1);
  EXPECT_EQ(model_file_dump({restored.get(0)}), original) << "three conversions keep every field";
  change_step_end(0, 1);

  const fs::path binary_file = dir_ / "nodes.bin";
  // One above the 105 written by default is refused with 28004.
  const CliRun too_new = run("convert '" + text_file.string() + "' '" + binary_file.string() + "' binary 106");
  EXPECT_EQ(too_new.status, 1);
  EXPECT_NE(too_new.err.find("28004"), std::string::npos) << too_new.err;

  // Kept text has no binary form: the conversion is refused and leaves no file to be taken for it.
  const CliRun refused = run("convert '" + text_file.string() + "' '" + binary_file.string() + "' binary");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("14006"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(binary_file));
}

TEST_F(KernelCliTest, ConvertsTheCubeBetweenEveryEncodingAndListsIt) {
  change_step_begin(0);
  const CubeModel cube = cube_build();
  ObjectList roots;
  roots.add(cube.body);
  const fs::path text_file = dir_ / "cube.txt";
  OpResult saved;
  save_objects_to_named_file(&saved, text_file.c_str(), 1, &roots);
  // The step is closed before the assertion below, which could otherwise leave the test with the
  // step open. The remaining checks work on the files alone.
  change_step_end(0, 1);
  ASSERT_EQ(saved.code, 0);

  const fs::path binary_file = dir_ / "cube.bin";
  const fs::path tagged_file = dir_ / "cube.tagged";
  const fs::path back_file = dir_ / "cube-back.txt";
  struct Step {
    const fs::path *from;
    const fs::path *to;
    const char *encoding;
  };
  // Each output is the next input, so a loss in any encoding carries through to the last file.
  const Step steps[] = {{&text_file, &binary_file, "binary"},
                        {&binary_file, &tagged_file, "tagged"},
                        {&tagged_file, &back_file, "text"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.encoding);
    const CliRun converted = run("convert '" + step.from->string() + "' '" + step.to->string() + "' " + step.encoding);
    EXPECT_EQ(converted.status, 0) << converted.err;
  }
  const std::string text = test_file_contents(text_file);
  // These two checks show that the encoding word had an effect. If the host merely copied its
  // input, the comparison with the original text would still pass.
  EXPECT_NE(test_file_contents(binary_file), text);
  EXPECT_NE(test_file_contents(tagged_file), test_file_contents(binary_file));
  EXPECT_EQ(test_file_contents(back_file), text) << "text, binary, tagged and back to the same text";

  // The listing must show the same single root and body whichever encoding the file uses.
  for (const fs::path *file : {&text_file, &binary_file, &tagged_file}) {
    SCOPED_TRACE(file->string());
    const CliRun listed = run("list '" + file->string() + "'");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("1 objects restored"), std::string::npos);
    EXPECT_NE(listed.out.find("==== BODY ===="), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1 body object,"), std::string::npos) << listed.out;
  }

  // Cut short, each encoding's file fails with the kernel's message.
  for (const fs::path *file : {&text_file, &binary_file, &tagged_file}) {
    SCOPED_TRACE(file->string());
    const std::string bytes = test_file_contents(*file);
    const fs::path damaged = dir_ / "damaged";
    // Keeps the first half, rounded down: 1001 bytes would leave 500. Opening the stream empties
    // the file left by the previous round.
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const CliRun listed = run("list '" + damaged.string() + "'");
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.err.find("failed with code"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("kernel-cli: ["), std::string::npos) << "the kernel's message line";
  }
}

TEST_F(KernelCliTest, UsageErrorsExitWith2AndVersionReports) {
  // Status 2 is for a command line that cannot be understood: no command, an encoding word that
  // does not exist, or a missing path. Work that was understood but failed gives 1 in the tests
  // above.
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("convert a b sideways").status, 2);
  EXPECT_EQ(run("replay").status, 2);
  const CliRun version = run("version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("1.5.2"), std::string::npos) << version.out;
}

}  // namespace
