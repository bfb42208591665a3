#include "curveint/half_edge_surface.h"

// Constant-initialised to null, so the modelling operations' static constructor that installs the
// queries may run before or after this file's turn.
HalfEdgeSurfaceNormal g_he_surface_normal_at = nullptr;
HalfEdgeNormalCurvature g_he_normal_curvature_at = nullptr;
