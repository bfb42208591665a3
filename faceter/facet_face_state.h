#pragma once
// FctFaceState: the one process-wide record of working values of the face (or curve) being
// tessellated: the face's inputs, values derived from them, the view values taken over from the
// faceter view, the refinement limits and the curve sampler's settings. Filled anew for every
// face by facet_face_tessellate and for every curve by fct_edge_sample_core; nothing in it is
// owned.

#include <cstdint>

#include "faceter/facet_context.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_transform.h"

using FctInterrupt = int (*)();
using FctCurveReport = void (*)(void *user, double t, const double *point);
using FctCurveEnd = void (*)(void *user);

struct FctFaceState {
  // Face inputs.
  FacetContext *context;
  FacetTransform *transform;  // null for the identity
  int has_transform;
  double box_u0, box_u1, box_v0, box_v1;
  double model_box[6];  // low corner, high corner
  int output_mode;      // 1 triangles, 2 polygons, 3 polygons with the planar shortcut
  int kind_plane, kind_normal_callback, kind_general;
  uint8_t border_flags;
  intptr_t face_tag;
  int u_closed, v_closed;
  int u_class, v_class;
  int reverse;
  FacetLayout *layout;
  int merge_seams, merge_borders;
  FctInterrupt interrupt;
  int trimmed;
  double param_coincidence_tol;
  int busy;

  // Derived per face.
  uint8_t field_bits;
  int want_normals, want_pair, want_params, want_partials, want_lengths;
  int need_normals, need_partials;
  int fixed_normal_on;
  double fixed_normal[3];
  int u_single, v_single;
  int level_u, level_v;
  uint8_t default_decision;
  int box_view_class;
  double s0, t0, ds_du, dt_dv, du_ds, dv_dt;
  int keep_position;  // set while loop samples are evaluated
  int partials_in_vertex;
  int planar_shortcut;

  // View values.
  int viewport_w, viewport_h;
  double half_w, half_h;
  int perspective;
  double eye[3], target[3], view_dir[3];
  double view_size;
  double near_distance, near_w;
  double depth_scale;

  // Refinement limits and switches.
  int view_on, model_on, normal_angle_on, tangent_angle_on, min_edge_on, silhouette_on, aspect_on;
  double view_dev_sq, model_dev_sq, normal_angle_term, tangent_angle_term, min_edge, silhouette_dev_sq;
  double aspect_factor;
  int min_level, max_level;
  int angle_given;
  int view_dependent, any_limit;
  int normal_angle_test, tangent_angle_test, min_edge_test;
  int abort;
  int stat_u_level, stat_v_level;
  int stat_cell_u, stat_cell_v;  // levels of the cell being decided
  int64_t cell_count;  // cells made this face, against k_fct_max_face_cells
  int cell_cap_met;    // refinement stopped at the cap: the face is unfinished
  double slots[5][4];  // projected surface midpoints of the edges (and the diagonals)

  // Curve sampler.
  void *curve_user;
  FctCurveReport start_cb, point_cb;
  FctCurveEnd end_cb;
  int min_depth, max_depth, depth;
  int view_test, model_test, angle_test;
  double view_tol_sq, model_tol_sq, angle_term;
  int report_transformed;
};

extern FctFaceState g_fct_face;

// Shared constants of the faceter core.
extern const double k_fct_given;
extern const double k_fct_small;
extern const double k_fct_huge;
extern const double k_fct_minus_huge;
extern const double k_fct_angle_cap;
extern const double k_fct_deg_to_rad;
extern const double k_fct_near_factor;
extern const double k_fct_resolution_factor;
extern const double k_fct_default_view_dev_sq;
// Depths are never taken below this fraction of the box's depth extent (or the near distance)
// when the box reaches the eye.
extern const double k_fct_depth_floor;

// Takes over the faceter view's viewport and camera (run when the view reports a change).
void fct_view_update();
void fct_view_set_eye(const double eye[3], const double target[3], int perspective, double size,
                      double effective_near);
// Sets depth_scale from the box (low corner, high corner).
void fct_view_depth_scale(const double box[6]);
// The point with weight 1 through the view-projection matrix.
void fct_view_project(const double point[3], double out[4]);
// min(g_resolution x k_fct_resolution_factor, k_fct_small).
double fct_param_coincidence_tol();
