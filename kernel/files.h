#pragma once
// Model files: saving and restoring objects by file name, in the text or binary encodings (the
// named option "save_untagged_binary" chooses between the two binary ones), and the version saved.
#include "model/files/named_file_operations.h"
#include "model/objects/host_interface.h"
#include "model/objects/object_list.h"
