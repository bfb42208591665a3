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

// The half of that cylinder over the angles [turn, turn + pi] about z, its side face on the
// cylinder measured from +x (parameter seam at angle pi), so that turn 0 or pi puts one of its
// lines on the seam; side, floor, roof and the flat face through the axis.
std::vector<Face *> half_cylinder_build(double r, double h, double turn);

// A cone over the circle of radius r in z = 0 narrowing to an apex vertex, which is a loop of its
// own (an edge without a curve), and its floor; side, floor. The apex's height (signed) is
// returned.
std::vector<Face *> cone_build(double r, double *height);

// The box [0, a] x [0, b] x [0, c] with a cylindrical hole of radius r along z through (a/2, b/2):
// six planes (the floor and roof with the hole's circle as a second loop) and the hole's face, its
// seam at angle 0.
std::vector<Face *> holed_block_build(double a, double b, double c, double r);

// The torus about z through the origin with major radius R and tube radius r: one face without
// loops. With r > R it is a spindle torus, closed at its two apexes on the axis.
std::vector<Face *> torus_build(double major, double minor);

// The band of that ring torus between its parallel circles at tube angles -a and a (about the
// outer equator): one face whose two loops are the circles, each an edge with one vertex; a
// sheet.
std::vector<Face *> torus_band_build(double major, double minor, double a);

// Two faces on the bicubic saddle over u in [0, 0.5] and [0.5, 1], v in [0, 2], meeting on the
// line u = 0.5; a sheet. Lines of constant u are straight on it and lines of constant v are
// parabolas, which a quadratic spline through the surface's own points and u tangent carries
// exactly.
std::vector<Face *> saddle_pair_build();
