#pragma once
// A right prism over a simple polygon outline (counter-clockwise in the xy plane) from z = 0 to
// z = height, built from the topology classes with a line on every edge and a plane on every
// face whose normal points out; loops run counter-clockwise seen from outside. A step must be open.
#include <vector>

class Body;
class Region;
class Shell;
class Vertex;
class Edge;

struct PrismModel {
  Body *body = nullptr;
  Region *region = nullptr;
  Shell *shell = nullptr;
  std::vector<Vertex *> vertices;  // outline at z = 0, then at z = height
  std::vector<Edge *> edges;
};

struct PrismCorner {
  double x, y;
};

PrismModel prism_build(const std::vector<PrismCorner> &outline, double height);
