// The source tree keeps the layer order the build declares; the check itself is shown to catch an
// upward include and a self-contained layer reaching out, on a small tree made for it.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/layers/include_layers.h"

namespace {

std::vector<std::string> split_list(const std::string &list) {
  std::vector<std::string> parts;
  std::stringstream stream(list);
  for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
  return parts;
}

std::string describe(const std::vector<IncludeViolation> &violations) {
  std::string text;
  for (const IncludeViolation &v : violations)
    text += v.file + ":" + std::to_string(v.line) + " includes " + v.included + "\n";
  return text;
}

const std::vector<std::string> k_layers = split_list(KERNEL_LAYER_ORDER);
const std::vector<std::string> k_self_contained = {"splinelib"};
const LayerRooms k_rooms = parse_layer_rooms(KERNEL_ROOM_ORDER);

}  // namespace

TEST(IncludeLayers, TheOrderIsTheBuildsOwn) {
  ASSERT_GE(k_layers.size(), 3u);
  EXPECT_EQ(k_layers.front(), "platform");
  EXPECT_EQ(k_layers.back(), "faceter");
  ASSERT_EQ(k_rooms.count("operations"), 1u);
  EXPECT_EQ(k_rooms.at("operations").back(), "loft");
}

TEST(IncludeLayers, NoSourceFileIncludesUpTheOrder) {
  const auto violations = include_layers_check(KERNEL_TEST_SOURCE_DIR, k_layers, k_self_contained, k_rooms);
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

// The umbrella headers of the host interface (kernel/) sit above every layer: they may include
// any layer, and no layer includes them.
TEST(IncludeLayers, TheUmbrellaHeadersSitAboveEveryLayer) {
  std::vector<std::string> with_umbrellas = k_layers;
  with_umbrellas.push_back("kernel");
  const auto violations = include_layers_check(KERNEL_TEST_SOURCE_DIR, with_umbrellas, k_self_contained, k_rooms);
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

TEST(IncludeLayers, TheFixtureTreesFaultsAreFoundAndNothingElse) {
  const auto violations =
      include_layers_check(std::string(KERNEL_TEST_SOURCE_DIR) + "/tests/layers/fixture", k_layers, k_self_contained);
  // model/topology_user.h includes geometry (up) and runtime (down); splinelib/alone.h includes the
  // runtime, which a self-contained layer may not; geometry/curves/deep.cpp reaches up from a
  // sub-folder to the faceter and down to the model.
  ASSERT_EQ(violations.size(), 3u) << describe(violations);
  EXPECT_EQ(violations[0].file, "geometry/curves/deep.cpp");
  EXPECT_EQ(violations[0].included, "faceter/mesh.h");
  EXPECT_EQ(violations[1].file, "model/topology_user.h");
  EXPECT_EQ(violations[1].line, 3);
  EXPECT_EQ(violations[1].included, "geometry/curves/curve.h");
  EXPECT_EQ(violations[2].file, "splinelib/alone.h");
  EXPECT_EQ(violations[2].included, "runtime/value.h");
}

TEST(IncludeLayers, RoomsKeepTheirOrderInsideALayer) {
  // surfint/high/upper.h includes its lower room and the layer's top; surfint/low/lower.h reaches
  // up to the higher room; a folder that is no room is not judged either way.
  const LayerRooms rooms = parse_layer_rooms("surfint:low,high|runtime:first");
  ASSERT_EQ(rooms.at("surfint"), (std::vector<std::string>{"low", "high"}));
  const auto violations = include_layers_check(std::string(KERNEL_TEST_SOURCE_DIR) + "/tests/layers/fixture", k_layers,
                                               k_self_contained, rooms);
  std::vector<IncludeViolation> in_rooms;
  for (const IncludeViolation &v : violations)
    if (v.file.rfind("surfint/", 0) == 0) in_rooms.push_back(v);
  ASSERT_EQ(in_rooms.size(), 1u) << describe(violations);
  EXPECT_EQ(in_rooms[0].file, "surfint/low/lower.h");
  EXPECT_EQ(in_rooms[0].included, "surfint/high/upper.h");
}
