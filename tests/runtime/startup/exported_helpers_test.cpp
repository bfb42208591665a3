/*
 * Tests the exported wrappers for freeing memory, deleting objects and handling files. Blocks come
 * from malloc, as the freeing functions expect, and null arguments are tried on most wrappers
 * because they must be harmless.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/startup/exported_helpers.h"
#include "runtime/memory/host_deletable.h"
#include "tests/support/test_temp_path.h"

namespace {

TEST(ExportedHelpers, FreeBlockKeepsThePointerAndFreeAndClearNullsIt) {
  void *block = std::malloc(16);
  void *const kept = block;
  lib_free_block(&block);
  EXPECT_EQ(block, kept) << "the freed pointer stays in place";
  block = std::malloc(16);
  lib_free_and_clear(&block);
  EXPECT_EQ(block, nullptr);
  lib_free_and_clear(&block);  // a pointer to null frees nothing
  EXPECT_EQ(block, nullptr);
  block = std::malloc(8);
  lib_free_and_clear_alt(&block);
  EXPECT_EQ(block, nullptr);
  lib_free(nullptr);
}

// Freeing a chain needs the position of the link: the first word in one layout, the fourth
// pointer-sized word in the other, which is offset 24 with 8-byte pointers. Both functions take
// the address of the head and leave it null.
TEST(ExportedHelpers, ChainsAreFreedThroughTheirLinkWord) {
  struct FirstLinked {
    void *next;
    int value;
  };
  struct FourthLinked {
    void *words[3];
    void *next;
  };
  void *head = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto *node = static_cast<FirstLinked *>(std::malloc(sizeof(FirstLinked)));
    *node = FirstLinked{head, i};
    head = node;
  }
  lib_free_chain(&head);
  EXPECT_EQ(head, nullptr);
  for (int i = 0; i < 3; ++i) {
    auto *node = static_cast<FourthLinked *>(std::malloc(sizeof(FourthLinked)));
    *node = FourthLinked{{nullptr, nullptr, nullptr}, head};
    head = node;
  }
  lib_free_chain_next12(&head);
  EXPECT_EQ(head, nullptr);
  lib_free_chain(nullptr);
}

TEST(ExportedHelpers, DeleteObjectRunsTheVirtualDestructor) {
  // Static because a member of a local class cannot use the function's automatic variables.
  static int destroyed = 0;
  struct Value final : HostDeletable {
    ~Value() override { ++destroyed; }
  };
  lib_delete_object(new Value());
  EXPECT_EQ(destroyed, 1);
  lib_delete_object(nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST(ExportedHelpers, FilesOpenWriteFlushAndClose) {
  const std::string path = test_temp_path("exported_helpers_test.txt");
  FILE *file = lib_fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("kept", file);
  EXPECT_EQ(lib_fflush(file), 0);
  EXPECT_EQ(lib_fclose(file), 0);
  // A file that cannot be opened and a null path both give null, and closing null reports success
  // with 0.
  EXPECT_EQ(lib_fopen("/nonexistent-directory/x", "r"), nullptr);
  EXPECT_EQ(lib_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(lib_fclose(nullptr), 0);
}

}  // namespace
