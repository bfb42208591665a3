#pragma once
// Model-file versions (major * 100 + minor): the version the next save writes and the version of
// the file being read, which class save and restore code consults.

// The kernel's own model-file version.
constexpr int MODEL_FILE_MAJOR = 1;
constexpr int MODEL_FILE_MINOR = 5;
constexpr int MODEL_FILE_VERSION = MODEL_FILE_MAJOR * 100 + MODEL_FILE_MINOR;

// Versions at which the file layout changed. What an earlier version cannot carry:
// - before 103 a plane has no u axis of its own: it is restored with a zero one and takes the
//   axis derived from its normal, so a plane given another axis comes back parametrised otherwise;
// - before 104 definitions have no groups: each use writes the whole definition, so definitions
//   shared between objects may come back as copies, and data kept from a file of a later version
//   (which holds groups) cannot be written (14006);
// - before 105 the tagged encoding is written only for a model that keeps data of unknown
//   classes (the untagged binary encoding has no form for its words); otherwise it is binary.
constexpr int MODEL_FILE_VERSION_NO_REGION = 100;      // up to this: no Region level, edge parameters
constexpr int MODEL_FILE_VERSION_NAMED_DEFS = 103;     // text references with '$', definitions by name
constexpr int MODEL_FILE_VERSION_SHARED_GROUPS = 104;  // shared definitions in groups
constexpr int MODEL_FILE_VERSION_ROOT_COUNT = 105;     // root count, end name, logical words, tagged

// Written by the next save; a major of 0 or less means unset (the save then writes the kernel's).
extern int g_save_version;
extern int g_save_major;
extern int g_save_minor;
// The version of the file last read, or of the last copy (the kernel's own).
extern int g_restore_version;
extern int g_restore_major;
extern int g_restore_minor;

// Raises 28004 for a version newer than the kernel's or a negative minor; else stores it and
// returns major * 100 + minor.
int set_save_version(int major, int minor);
