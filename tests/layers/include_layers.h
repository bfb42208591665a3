#pragma once
// The include check: every quoted #include in a layer's folder must name a file of the same layer
// or of one below it in the build's order; a self-contained layer may include only its own files.
#include <filesystem>
#include <string>
#include <vector>

struct IncludeViolation {
  std::string file;  // relative to the scanned root
  int line;
  std::string included;
};

// layers: lowest first. Scans every .h and .cpp under root/<layer>/ (sub-folders included);
// includes whose first path part names no layer (system headers, test support) are not judged.
std::vector<IncludeViolation> include_layers_check(const std::filesystem::path &root,
                                                   const std::vector<std::string> &layers,
                                                   const std::vector<std::string> &self_contained);
