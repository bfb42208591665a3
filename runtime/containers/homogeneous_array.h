#pragma once
// Control polygons and nets of homogeneous points: GenericArrays of g_homogeneous_point_type
// (arrays), and GenericArrays of g_generic_array_type whose elements are such arrays (nets, one
// array per row).

#include <ostream>

#include "runtime/containers/generic_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/values/vector_types.h"

// count empty points with room for capacity.
GenericArray &homogeneous_point_array(GenericArray &out, int count, int capacity);
HomogeneousPoint *homogeneous_array_point(GenericArray &array, int i);
// Point i from the flags and the i-th value of each coordinate array given (as many as the
// flags' count, at most four; 0 for the rest).
GenericArray &homogeneous_point_array_from_coordinates(GenericArray &out, unsigned char flags, int n,
                                                       const double *c0, const double *c1 = nullptr,
                                                       const double *c2 = nullptr,
                                                       const double *c3 = nullptr);
// Point i from points[i] and weights[i]; weight 1 for every point without weights.
GenericArray &homogeneous_point_array_from_points(GenericArray &out, int n, const Point3 *points,
                                                  const double *weights);
// A handle sharing h's storage inserted before index.
GenericArray &homogeneous_array_insert_copy(GenericArray &array, const HomogeneousPoint &h, int index);
int homogeneous_array_max_count(GenericArray &array);
// Scales every point by 1 / m (m the largest norm) and returns 1 / m when m > g_resolution;
// otherwise changes nothing and returns m.
double homogeneous_array_normalise(GenericArray &array);
int homogeneous_array_is_weighted(GenericArray &array);
GenericArray &homogeneous_array_add_weights(GenericArray &array);
std::ostream &homogeneous_array_print(std::ostream &stream, GenericArray &array);

int homogeneous_net_max_count(GenericArray &net);
int homogeneous_net_is_weighted(GenericArray &net);
GenericArray &homogeneous_net_add_weights(GenericArray &net);
// A new array of each row's point c (shared), assigned to out.
GenericArray &homogeneous_net_column(GenericArray &net, GenericArray &out, int c);
// Row i's point c shares the column's point i; returns the number of rows.
int homogeneous_net_set_column(GenericArray &net, GenericArray &column, int c);
std::ostream &homogeneous_net_print(std::ostream &stream, GenericArray &net);
