#pragma once
// Two tori with tubes of one radius whose spine circles touch: the tubes touch along their shared
// tube circle at the touching point. In one plane with parallel axes they meet elsewhere over the
// conics whose foci are the axes, in closed form; with other axes the marcher traces those curves.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

class SurfaceMarcher;

// 1 and the records in *out when a and b are ring, spindle, horn or lemon tori of one tube radius,
// with parallel axes and centres at one height, whose spines touch, or ring, spindle and lemon tori
// whose spines are within a hundredth of the tube's radius of touching; else 0 and *out untouched.
// A lemon's spine points lie across its axis from its surface: it touches along the circle's arcs
// on both tori, and meets another lemon beside it elsewhere over the conic of the near case. The
// records: the arcs of the contact circle that lie on both tori (a spindle's axis cuts it at its
// apexes, a horn's centre splits it), and the crossing curves, which meet the circle where the
// axis direction does, in arcs between end points shared with the circle's: two arcs from outside,
// or from inside where the centres are farther apart than the tube's radius; else two loops of two
// arcs each, which meet opposite the touching point when that distance is the radius. Near
// touching: the curves over both conics, split where the tubes touch (above and below the spines'
// crossings) and where they reach the tubes' equators. With axes not parallel, a lemon and a ring,
// spindle or horn on touching spines: the arcs of the contact circle on both, their only meeting;
// two horns, mirror images of each other: the circle's arcs and the mirror plane's section, split
// where the two cross.
int ssi_torus_spine_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out);

// Ring, spindle or horn (passive only) tori, or two lemons, of one tube radius whose spines touch
// at x with axes that are not parallel: the curves crossing the contact circle leave it where both tori bend
// alike along the spines' tangent. The circle's arcs on both tori go into the marcher's problem's
// results, the marched torus's box (side 1) is turned to begin and end at the circle, which is
// never walked, and start items at the two crossing points carry the curves leaving and arriving
// there; a horn (side 0 only, never marched) has its centre on the circle, which splits it.
// False, with nothing done, for other tori, and where a crossing point lies beside an apex (within
// a thousandth of the tube's radius) that the tori do not share.
bool ssi_torus_spine_contact_starts(const TorusDef *a, const TorusDef *b, SurfaceMarcher *marcher, const Point3 &x);
