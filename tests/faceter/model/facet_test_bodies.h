#pragma once
// Closed bodies built by hand for faceting tests: every face, loop, edge and vertex made from the
// topology classes with exact geometry, faces facing out of the material. A change-log step must be
// open while one is built.

#include <vector>

class Body;
class Face;

struct BuiltBody {
  Body *body = nullptr;
  std::vector<Face *> faces;
};

// One shell of the faces in the given order, one region, one body.
BuiltBody body_of_faces(const std::vector<Face *> &faces);

// A cylinder of radius r from z = 0 to z = h: a side face with its seam line and two caps, one
// vertex on each circle; side, floor, roof. With inward the side's surface has its normal inwards,
// so that the face uses it reversed.
std::vector<Face *> cylinder_build(double r, double h, bool inward = false);

// A cone over the circle of radius r in z = 0 narrowing to an apex vertex, which is a loop of its
// own (an edge without a curve), and its floor; side, floor. The apex's height (signed) is
// returned.
std::vector<Face *> cone_build(double r, double *height);

// The box [0, a] x [0, b] x [0, c] with a cylindrical hole of radius r along z through (a/2, b/2):
// six planes (the floor and roof with the hole's circle as a second loop) and the hole's face, its
// seam at angle 0.
std::vector<Face *> holed_block_build(double a, double b, double c, double r);
