#pragma once
// AreaMoments: the area of a face and its first and second moments in the face's frame (x and y
// along the frame's first and second axis, measured from its root point). Index 0 is the signed
// area (positive when the loops run counter-clockwise about the face normal); 1 the integral of y,
// 2 of x, 3 of y squared, 4 of x squared, 5 of x y. Only planar faces fill 1 to 5. A sum over
// several faces adds each face's values in its own frame, so only its index 0 is meaningful.
#include <cstdio>

struct AreaMoments {
  static constexpr int COUNT = 6;
  double m[COUNT];

  AreaMoments() : m{0.0, 0.0, 0.0, 0.0, 0.0, 0.0} {}
  AreaMoments(double area, double y1, double x1, double y2, double x2, double xy)
      : m{area, y1, x1, y2, x2, xy} {}
  explicit AreaMoments(double area) : m{area, 0.0, 0.0, 0.0, 0.0, 0.0} {}

  double area() const { return m[0]; }

  AreaMoments &add_assign(const AreaMoments &other);
  AreaMoments &scale_by(double s);
  // A label, then index 0, 1 and 2 each on its own line, then 3 to 5 together.
  void print(const char *label, FILE *stream) const;
};

AreaMoments operator-(const AreaMoments &a);
AreaMoments operator+(const AreaMoments &a, const AreaMoments &b);
AreaMoments operator-(const AreaMoments &a, const AreaMoments &b);
AreaMoments operator*(const AreaMoments &a, double s);
