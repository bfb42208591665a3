#pragma once
// Saving and restoring model files through the operation frame, as a host does.

#include <cstdio>
#include <string>

#include "model/object_list.h"
#include "model/op_result.h"
#include "model/outside_operations.h"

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
