#pragma once
// Saving and restoring model files through the operation frame, as a host does.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/objects/change_log.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "model/objects/outside_operations.h"

// Saves roots into the file at path (text: the text encoding, else binary); the frame's result,
// code -1 when the file cannot be opened.
inline OpResult frame_save_file(const std::string &path, int text, ObjectList *roots) {
  OpResult saved{-1, nullptr};
  FILE *file = std::fopen(path.c_str(), text != 0 ? "w" : "wb");
  if (file == nullptr) return saved;
  op_save_objects(&saved, file, text, roots);
  std::fclose(file);
  return saved;
}

// Restores the file at path, appending its roots to restored; the frame's result, code -1 when
// the file cannot be opened.
inline OpResult frame_restore_file(const std::string &path, int text, ObjectList *restored) {
  OpResult result{-1, nullptr};
  FILE *file = std::fopen(path.c_str(), text != 0 ? "r" : "rb");
  if (file == nullptr) return result;
  op_restore_objects(&result, file, text, restored);
  std::fclose(file);
  return result;
}

// Saves roots into path, then restores the file into restored, while the history is kept: both
// calls must give code 0 and their logs, the restore's a succeeded one, and the file one root.
inline ::testing::AssertionResult frame_save_and_restore(const std::string &path, int text, ObjectList *roots,
                                                         ObjectList *restored) {
  const OpResult saved = frame_save_file(path, text, roots);
  if (saved.code != 0) return ::testing::AssertionFailure() << "save gave code " << saved.code;
  if (saved.change_log == nullptr) return ::testing::AssertionFailure() << "save gave no log";
  const OpResult result = frame_restore_file(path, text, restored);
  if (result.code != 0) return ::testing::AssertionFailure() << "restore gave code " << result.code;
  if (result.change_log == nullptr) return ::testing::AssertionFailure() << "restore gave no log";
  if (result.change_log->state != LOG_SUCCEEDED)
    return ::testing::AssertionFailure() << "restore log in state " << result.change_log->state;
  if (restored->count() != 1) return ::testing::AssertionFailure() << restored->count() << " roots restored";
  return ::testing::AssertionSuccess();
}
