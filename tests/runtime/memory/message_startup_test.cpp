#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/library_entry.h"
#include "runtime/startup/entry_steps.h"
#include "runtime/messages/messages.h"
#include "runtime/memory/win32s_memory.h"
#include "tests/runtime/output_capture.h"

namespace fs = std::filesystem;

TEST(MessageFilePath, ReplacesTheModuleNameAfterTheLastSeparator) {
  struct Case {
    const char *module;
    const char *path;
  };
  const Case cases[] = {
      {"/usr/lib/kernel/libkernel.so", "/usr/lib/kernel/kernel.msg"},
      {"libkernel.so", "kernel.msg"},  // no directory part: the bare name
      {"/opt/kernel/", "/opt/kernel/kernel.msg"},
      {"C:", "C:kernel.msg"},
      {"C:kernel.dll", "C:kernel.msg"},
      {"C:\\Program Files\\Kernel\\KERNEL.DLL", "C:\\Program Files\\Kernel\\kernel.msg"},
      {"a/b\\c:d.so", "a/b\\c:kernel.msg"},
      {"/", "/kernel.msg"},
      {"", "kernel.msg"},
      {nullptr, "kernel.msg"},  // unknown module name
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module != nullptr ? c.module : "(null)");
    char buffer[MSG_PATH_CAPACITY];
    std::size_t length = msg_file_path_for_module(c.module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.path);
    EXPECT_EQ(length, std::strlen(c.path));
  }
}

TEST(MessageFilePath, APathThatDoesNotFitFailsAndLeavesTheBufferEmpty) {
  const std::size_t name = std::strlen(MSG_FILE_NAME);
  std::string directory(MSG_PATH_CAPACITY - name - 1 - 1, 'd');
  directory += '/';  // exactly fills the buffer with the name and its terminator
  std::string module = directory + "libkernel.so";
  char buffer[MSG_PATH_CAPACITY];
  EXPECT_EQ(msg_file_path_for_module(module.c_str(), buffer, sizeof buffer), MSG_PATH_CAPACITY - 1);

  std::string longer = "d" + module;
  EXPECT_EQ(msg_file_path_for_module(longer.c_str(), buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(msg_file_path_for_module("/x/y.so", buffer, 3), 0u);
  EXPECT_EQ(msg_file_path_for_module("/x/y.so", nullptr, 0), 0u);
}

TEST(Win32sMemory, OnlyAnOldNonNtVersionRaisesTheHeapParameters) {
  struct Case {
    unsigned version_word;
    bool raised;
  };
  const Case cases[] = {
      {0x80000003u, true},   // high bit set, major 3: Win32s
      {0x80000004u, false},  // major 4: a full platform
      {0x00000003u, false},  // high bit clear
      {0x00000000u, false},
      {0x800000ffu, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version_word);
    g_runtime_heap_increment_bytes = 0;
    g_runtime_heap_region_bytes = 0;
    win32s_memory_setup_for(c.version_word);
    EXPECT_EQ(g_runtime_heap_increment_bytes, c.raised ? 1048576u : 0u);
    EXPECT_EQ(g_runtime_heap_region_bytes, c.raised ? 16777216u : 0u);
  }
  // This platform answers "not such a platform": the set-up at load changed nothing.
  g_runtime_heap_increment_bytes = 0;
  g_runtime_heap_region_bytes = 0;
  win32s_memory_setup();
  EXPECT_EQ(g_runtime_heap_increment_bytes, 0u);
  EXPECT_EQ(g_runtime_heap_region_bytes, 0u);
}

namespace {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Loading a second copy of the library inside this process would bind the copy's calls to the
// copy already linked here, so the load is tried by a separate host process that does not link
// the kernel: the command-line host, run from a copy of the build tree's bin/ and lib/ folders.
class LibraryLoad : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kernel_load_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::path library = KERNEL_LIBRARY_PATH;
    fs::path cli = library.parent_path().parent_path() / "bin" / "kernel-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "lib");
    fs::copy_file(cli, root_ / "bin" / "kernel-cli");
    fs::copy_file(library, root_ / "lib" / library.filename());
    message_file_ = library.parent_path() / MSG_FILE_NAME;
    host_ = root_;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Moves the copied bin/ and lib/ folders down to a folder whose path is longer than a message
  // file path may be.
  void move_deep() {
    fs::path deep = root_;
    while (deep.string().size() <= MSG_PATH_CAPACITY) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    fs::rename(root_ / "bin", deep / "bin");
    fs::rename(root_ / "lib", deep / "lib");
    host_ = deep;
  }

  RunResult run(const char *arguments) {
    fs::path out = root_ / "out.txt";
    fs::path err = root_ / "err.txt";
    std::string command = "'" + (host_ / "bin" / "kernel-cli").string() + "' " + arguments +
                          " >'" + out.string() + "' 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    return {status, test_file_contents(out), test_file_contents(err)};
  }

  fs::path root_;
  fs::path host_;  // the folder holding bin/ and lib/
  fs::path message_file_;
};

}  // namespace

TEST_F(LibraryLoad, RefusesWithoutTheMessageFileAndReportsItsPath) {
  RunResult result = run("version");
  EXPECT_NE(result.status, 0);
  std::string expected = (fs::canonical(root_) / "lib" / MSG_FILE_NAME).string();
  EXPECT_NE(result.err.find("cannot open the message file " + expected), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("refused to load"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(LibraryLoad, LoadsWithTheMessageFileBesideIt) {
  fs::copy_file(message_file_, root_ / "lib" / MSG_FILE_NAME);
  RunResult version = run("version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("kernel ", 0), 0u) << version.out;

  RunResult message = run("message 16005");
  EXPECT_EQ(message.status, 0) << message.err;
  EXPECT_EQ(message.out, "[block pools] POOL_NO_MEMORY: no memory for a new pool block\n");

  RunResult unknown = run("message 31");
  EXPECT_EQ(unknown.status, 0) << unknown.err;
  EXPECT_EQ(unknown.out, "[(no category)] (no name): (no text) 31\n");
}

TEST(EntryRoutine, ThreadNotificationsDoNotReadTheMessageTableAgain) {
  const char *text = msg_text(16005);
  EXPECT_EQ(dll_entry(nullptr, ENTRY_THREAD_ATTACH, nullptr), 1);
  EXPECT_EQ(dll_entry(nullptr, ENTRY_THREAD_DETACH, nullptr), 1);
  // A second process attach finds the table filled and keeps it.
  EXPECT_EQ(dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr), 1);
  EXPECT_EQ(msg_text(16005), text);
  EXPECT_STREQ(text, "no memory for a new pool block");
}

TEST_F(LibraryLoad, RefusesCleanlyWhenTheMessageFilePathIsTooLong) {
  fs::copy_file(message_file_, root_ / "lib" / MSG_FILE_NAME);
  move_deep();
  RunResult result = run("message 16005");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("the message file path is too long"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("refused to load"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

// Higher layers' start-up steps run at every notification, in the order they registered; a step
// registered now comes after the spline host's, which registered at load.
TEST(EntryRoutine, RegisteredStepsRunAtEveryNotificationInTheirOrder) {
  static std::string s_order;
  s_order.clear();
  entry_steps_register([] { s_order += 'a'; });
  entry_steps_register([] { s_order += 'b'; });
  EXPECT_EQ(dll_entry(nullptr, ENTRY_THREAD_ATTACH, nullptr), 1);
  EXPECT_EQ(dll_entry(nullptr, ENTRY_THREAD_DETACH, nullptr), 1);
  EXPECT_EQ(s_order, "abab");
}
