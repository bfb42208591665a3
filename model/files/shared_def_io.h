#pragma once
// Writing and reading a definition field of a model-file record. From version 104 a definition
// stands in a group: its class name and data the first time, a back-reference with its table number
// afterwards; at version 103 it is written in full every time.

class NamedOption;
class SharedDef;

// On: two equal definitions read from one file become one.
extern NamedOption opt_share_equal_definitions;

// Groups nested deeper than this in a file are refused (31005), so a hostile file cannot exhaust
// the stack through the recursion of group reading.
constexpr int DEF_GROUP_DEPTH_MAX = 64;

// Writes def (or the null name for null) to the current stream.
void def_write_shared(SharedDef *def);
// Reads a definition field. name: the class name when the caller read it already (or a fixed
// name of old files), else null; suffix: tried appended to a name the registry lacks; in_group:
// the group's begin was read already. Returns the definition (held by the file's table; the caller
// takes its own reference) or null. 31001 for an unregistered class in a binary file, 31003 for
// one outside a group in a self-describing file.
SharedDef *def_restore_shared(const char *suffix, const char *name, int in_group);
