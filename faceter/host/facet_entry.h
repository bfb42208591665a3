#pragma once
// The faceter's entry layer: the plain functions through which a host starts and stops the
// faceter, makes and fills settings and layout objects, attaches them to bodies, regions, shells
// and faces, keeps a current default of each and facets whole bodies, regions, shells or faces.
// A face without its own settings or layout inherits its shell's, region's or body's, and finally
// the current default. Every function is exported with C linkage and catches a kernel error
// raised below it, returning 0 and keeping the error's code for facet_last_error; none opens a
// change step, so a change made before the error stays for the host's step to keep or roll back.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class Body;
class ModelObject;
class Face;
class FacetSettings;
class NamedOption;
class Region;
class Shell;
class VertexLayoutObject;
struct Transform;

// The built-in layout: position and normal.
extern const int k_facet_builtin_layout_ids[2];

extern int g_facet_initialised;
extern FacetSettings *g_facet_builtin_settings;
extern VertexLayoutObject *g_facet_builtin_layout;
// The current defaults: the built-ins, or an object the host set (holding one reference).
extern FacetSettings *g_facet_default_settings;
extern VertexLayoutObject *g_facet_default_layout;
// Boolean, off: on switches vertex merging off for every face faceted.
extern NamedOption *g_opt_facet_no_merge;

extern "C" {
// 1 when started here; 0 when already started.
int facet_init();
// 1 when stopped here (every face's facets discarded, defaults reset, built-ins lost); 0 when not
// started.
int facet_term();

// A new settings object with the defaults (one reference, the caller's) in *out, and 1; 0 with
// facet_last_error 2024 for a null out.
int facet_settings_create(FacetSettings **out);
// Sets every field in one edit bracket (lengths in model units, the angle in degrees; a maximum
// level of 0 or less: no maximum). 0, nothing stored, for a null object (facet_last_error 2029) or
// a limit that is negative (2009), not a number or beyond k_check_largest_value (2039).
int facet_settings_set(FacetSettings *s, double view_deviation, double aspect_limit, double model_deviation,
                       double normal_angle, double silhouette_deviation, double min_edge, int min_level,
                       int max_level, int output_mode);

// The entity's own settings become s (null: it inherits again); with recurse, first every child
// with recurse (regions, shells, faces in shell order). 1 only when every attachment succeeded;
// 0 for a null entity or one of another class, facet_last_error giving its argument-check code.
int facet_set_body_settings(Body *body, FacetSettings *s, int recurse);
int facet_set_region_settings(Region *region, FacetSettings *s, int recurse);
int facet_set_shell_settings(Shell *shell, FacetSettings *s, int recurse);
int facet_set_face_settings(Face *face, FacetSettings *s);
// The entity's own settings (no inheritance), null when none; 0 and null for a null out (2024) or
// an entity null or of another class, facet_last_error giving the code.
int facet_get_body_settings(Body *body, FacetSettings **out);
int facet_get_region_settings(Region *region, FacetSettings **out);
int facet_get_shell_settings(Shell *shell, FacetSettings **out);
int facet_get_face_settings(Face *face, FacetSettings **out);

// A new layout object of the count ids in *out (its layout null when the ids make none), and 1;
// 0 and null, facet_last_error giving why, for a null out (2024), a count below 1 (2039), no ids
// (2024) or ids that lack the position, id 0 (2047).
int facet_layout_create(int count, const int *ids, VertexLayoutObject **out);
// The object's layout becomes the ids'; 0 as facet_layout_create refuses, and for a null object
// (2029).
int facet_layout_set(int count, const int *ids, VertexLayoutObject *layout);
// As the settings functions; a layout object without a layout is refused (0, facet_last_error
// 2047) at every level.
int facet_set_body_layout(Body *body, VertexLayoutObject *layout, int recurse);
int facet_set_region_layout(Region *region, VertexLayoutObject *layout, int recurse);
int facet_set_shell_layout(Shell *shell, VertexLayoutObject *layout, int recurse);
int facet_set_face_layout(Face *face, VertexLayoutObject *layout);
int facet_get_body_layout(Body *body, VertexLayoutObject **out);
int facet_get_region_layout(Region *region, VertexLayoutObject **out);
int facet_get_shell_layout(Shell *shell, VertexLayoutObject **out);
int facet_get_face_layout(Face *face, VertexLayoutObject **out);

// The current default becomes s (null: the built-in), holding one reference; 1.
int facet_set_default_settings(FacetSettings *s);
// The current default, or null while it is the built-in; 1.
int facet_get_default_settings(FacetSettings **out);
int facet_set_default_layout(VertexLayoutObject *layout);
int facet_get_default_layout(VertexLayoutObject **out);

// Facets every face below the entity with what it inherits; marks the body as faceted, so that
// transforming it discards its facets. 0 for null or an entity with nothing below it, and 0 when
// a kernel error ended the work (a face reached without a usable vertex layout raises
// MSG_FACET_LAYOUT_NO_POSITION): facet_last_error then says which. A face whose mesh came out
// folded over itself is left without one, and the entry answers 0 with
// MSG_FACET_TRIANGULATION_FAILED.
int facet_body(Body *body);
// inherited 0: the entity finds its transform and inherited values itself; 1: the caller passes
// them (the levels above do). A null entity, one of another class, a body placed at a non-number
// or a passed transform that is not finite: 0, with its argument-check code in facet_last_error.
int facet_region(Region *region, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                 const Transform *transform);
int facet_shell(Shell *shell, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                const Transform *transform);
int facet_face_entry(Face *face, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                     const Transform *transform);
// *flag := 1 when the face holds a mesh handle; 0 (flag 0) for a face null or of another class,
// facet_last_error giving its code, else 1.
int facet_face_has_mesh(Face *face, int *flag);
// The code of the kernel error that made the last guarded entry of the faceter answer 0 (its
// faceting, gathering, discarding and settings entries); 0 when that entry raised nothing.
int facet_last_error();
}

// Fills whichever of *s and *layout is null from the entity's own attribute.
void facet_inherit_settings(const ModelObject *entity, FacetSettings **s, VertexLayoutObject **layout);
// Marks the body as faceted: a link attribute made, or its link cleared; 1.
int facet_touch_body(Body *body);
// The entity's own attribute takes the object (made when it has none); 1.
int facet_attach_settings(ModelObject *entity, FacetSettings *s);
int facet_attach_layout(ModelObject *entity, VertexLayoutObject *layout);

KERNEL_EXPORT_END
