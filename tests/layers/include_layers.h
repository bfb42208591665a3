#pragma once
// The include check: every quoted #include in a layer's folder must name a file of the same layer
// or of one below it in the build's order; a self-contained layer may include only its own files.
// Inside a layer with rooms (sub-folders in an order of their own), a file may include only its
// own room, rooms before it and the layer's top-level files, which sit below every room.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct IncludeViolation {
  std::string file;  // relative to the scanned root
  int line;
  std::string included;
};

// layers: lowest first. Scans every .h and .cpp under root/<layer>/ (sub-folders included);
// includes whose first path part names no layer (system headers, test support) are not judged.
// rooms: for each layer that has them, its rooms lowest first; sub-folders not listed are not judged.
using LayerRooms = std::map<std::string, std::vector<std::string>>;
std::vector<IncludeViolation> include_layers_check(const std::filesystem::path &root,
                                                   const std::vector<std::string> &layers,
                                                   const std::vector<std::string> &self_contained,
                                                   const LayerRooms &rooms = {});

// Parses "layer:room,room|layer:room,..." as the build writes it.
LayerRooms parse_layer_rooms(const std::string &text);
