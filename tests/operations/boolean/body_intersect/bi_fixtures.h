#pragma once
// Small bodies for the body intersection tests: axis-aligned blocks with lines on their edges and
// outward planes on their faces, each a body of one region and one shell, laid out as the unit
// cube of the cube fixture (vertex i at the low or high coordinate by the bits of i).
#include <vector>

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "tests/operations/block_fixture.h"

namespace bi_fixtures {

using block_fixture::Block;
using block_fixture::block_edge;

// The block [lo, hi] with its faces' planes, as a body; a change step must be open.
inline Block block_build(const Point3 &lo, const Point3 &hi) {
  Block block = block_fixture::block_shell(lo, hi, true);
  block.region = new Region(block.shell, nullptr);
  block.body = new Body(block.region);
  return block;
}

// The faces of the block that use the edge.
inline std::vector<Face *> faces_of_edge(const Block &block, const Edge *edge) {
  std::vector<Face *> faces;
  for (Face *face : block.faces) {
    HalfEdge *h = face->first_loop->first_half_edge;
    do {
      if (h->edge == edge) faces.push_back(face);
      h = h->next;
    } while (h != face->first_loop->first_half_edge);
  }
  return faces;
}

}  // namespace bi_fixtures
