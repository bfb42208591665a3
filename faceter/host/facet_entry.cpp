/*
 * Provides the C entry points that facet a body, region, shell or face, and those that attach the
 * settings and vertex layouts used for it. A faceting call walks down the topology, carrying the
 * settings and layout found so far, and ends in face_entry, which falls back on the defaults,
 * meshes the face and refuses a mesh that fails its checks. Most entries run through guarded, and
 * a face's failure leaves its reason in the last-error code. facet_init must come first, because
 * it creates the built-in settings and layout that serve as defaults; facet_term gives them up
 * again.
 */
#include "faceter/host/facet_entry.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "curveint/area/area_properties.h"
#include "faceter/facet_face.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_entry_guard.h"
#include "faceter/host/facet_library.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/facet_settings_attribute.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/facet_mesh_fold.h"
#include "faceter/model/facet_model_face.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/argument_checks.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"

// Id 0 is the position, which check_layout_ids demands of every caller's layout. facet_init passes
// the length 2 separately, so it has to follow any change to this array.
const int k_facet_builtin_layout_ids[2] = {0, 1};

int g_facet_initialised = 0;
// The built-in and default pointers are null outside the span from facet_init to facet_term. In
// between, a default points either to its built-in or to an object of the caller's on which
// set_default holds a reference.
FacetSettings *g_facet_builtin_settings = nullptr;
VertexLayoutObject *g_facet_builtin_layout = nullptr;
FacetSettings *g_facet_default_settings = nullptr;
VertexLayoutObject *g_facet_default_layout = nullptr;
NamedOption *g_opt_facet_no_merge = nullptr;

namespace {
// Written only through facet_entry_error_set. When several faces of one call fail, the last one's
// code is what remains.
int g_facet_last_error = 0;
}  // namespace

void facet_entry_error_set(int code) { g_facet_last_error = code; }
int facet_last_error() { return g_facet_last_error; }

namespace {

template <class Work>
int guarded(Work work) {
  // The int that the work returns is the entry's answer: 1 for success, and 0 where the work
  // itself reports a failure.
  return facet_entry_guarded(work);
}

// A new holder's reference, logged on the object like the lowering in its lose.
template <class Counted>
void hold(Counted *object) {
  // Backed up before the count rises, so that a roll-back returns to the count without this
  // reference.
  object->backup();
  object->ref_count += 1;
}

const Transform *transform_of(const Body *body) {
  // A null result stands for no placement, whether the body is missing or merely has no transform.
  return body != nullptr && body->transform != nullptr ? body->transform->transform() : nullptr;
}

// These two accept null so that they can be chained: a shell outside any region gives a null
// region and then a null body.
Body *body_of(const Region *region) { return region != nullptr ? region->body : nullptr; }
Region *region_of(const Shell *shell) { return shell != nullptr ? shell->region : nullptr; }

// Each child of the entity in order, every one even after a failure; 1 when all gave 1.
template <class Visit>
int for_each_region(Body *body, Visit visit) {
  int all = 1;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    // Any answer other than 1 counts as a failure, and a result that has fallen to 0 stays there.
    // The next pointer is read after the visit, so a visit must leave the region in its list.
    all &= visit(region) == 1 ? 1 : 0;
  }
  return all;
}
template <class Visit>
int for_each_shell(Region *region, Visit visit) {
  int all = 1;
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    all &= visit(shell) == 1 ? 1 : 0;
  }
  return all;
}
template <class Visit>
int for_each_face(Shell *shell, Visit visit) {
  int all = 1;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    all &= visit(face) == 1 ? 1 : 0;
  }
  // A shell without faces gives 1 here. Attaching accepts that as success, while shell_entry tests
  // for an empty shell itself.
  return all;
}

bool names_position(int count, const int *ids) {
  if (count < 1 || ids == nullptr) return false;
  for (int i = 0; i < count; ++i)
    if (ids[i] == 0) return true;
  return false;
}

// The ids of a layout, refused with the argument's code: a count below 1 (2039), no ids (2024), or
// ids without the position (2047), which no vertex could be written with.
void check_layout_ids(int count, const int *ids) {
  // The count and pointer are checked before names_position looks through the ids. For example,
  // {0, 1} passes, while {1, 2} is refused with 2047.
  check_int_range(1, INT_MAX, count);
  check_value_given(ids);
  check_condition_2047(names_position(count, ids) ? 1 : 0);
}

// A layout object that holds no layout is attached nowhere.
bool attachable(const VertexLayoutObject *layout) { return layout == nullptr || layout->layout != nullptr; }

// Null settings are allowed: they empty the face's own slot, after which facet_inherit_settings
// looks further up.
int set_face_settings(Face *face, FacetSettings *s) { return face != nullptr ? facet_attach_settings(face, s) : 0; }
int set_shell_settings(Shell *shell, FacetSettings *s, int recurse) {
  if (shell == nullptr) return 0;
  // Without recurse the children count as successful, so the answer depends on the shell alone.
  const int children = recurse != 0 ? for_each_face(shell, [&](Face *face) { return set_face_settings(face, s); }) : 1;
  // The shell gets its settings even when a face failed, because the attaching call is evaluated
  // whatever children holds.
  return facet_attach_settings(shell, s) & children;
}
int set_region_settings(Region *region, FacetSettings *s, int recurse) {
  if (region == nullptr) return 0;
  const int children =
      recurse != 0 ? for_each_shell(region, [&](Shell *shell) { return set_shell_settings(shell, s, 1); }) : 1;
  // The nested calls always recurse, so one flag at the top covers everything below the region.
  return facet_attach_settings(region, s) & children;
}
int set_body_settings(Body *body, FacetSettings *s, int recurse) {
  if (body == nullptr) return 0;
  const int children =
      recurse != 0 ? for_each_region(body, [&](Region *region) { return set_region_settings(region, s, 1); }) : 1;
  return facet_attach_settings(body, s) & children;
}

int set_face_layout(Face *face, VertexLayoutObject *layout) {
  // A null layout passes attachable and clears the face's own layout, whereas an object that holds
  // no layout gives 0.
  return face != nullptr && attachable(layout) ? facet_attach_layout(face, layout) : 0;
}
int set_shell_layout(Shell *shell, VertexLayoutObject *layout, int recurse) {
  // Tested before the faces are visited, so an unusable layout leaves the whole shell untouched.
  if (shell == nullptr || !attachable(layout)) return 0;
  const int children =
      recurse != 0 ? for_each_face(shell, [&](Face *face) { return set_face_layout(face, layout); }) : 1;
  return facet_attach_layout(shell, layout) & children;
}
int set_region_layout(Region *region, VertexLayoutObject *layout, int recurse) {
  if (region == nullptr || !attachable(layout)) return 0;
  const int children =
      recurse != 0 ? for_each_shell(region, [&](Shell *shell) { return set_shell_layout(shell, layout, 1); }) : 1;
  return facet_attach_layout(region, layout) & children;
}
int set_body_layout(Body *body, VertexLayoutObject *layout, int recurse) {
  if (body == nullptr || !attachable(layout)) return 0;
  const int children =
      recurse != 0 ? for_each_region(body, [&](Region *region) { return set_region_layout(region, layout, 1); }) : 1;
  return facet_attach_layout(body, layout) & children;
}

int get_own_settings(const ModelObject *entity, void (*check)(const ModelObject *), FacetSettings **out) {
  // Cleared outside the guard, so a call refused by one of the checks still leaves null in the
  // caller's variable.
  if (out != nullptr) *out = nullptr;
  return guarded([=] {
    check_value_given(out);
    check(entity);
    // Only the entity's own attribute is read, never its parents'. Null with an answer of 1
    // therefore means that nothing is set at this level. No reference is added for the caller.
    if (FacetSettingsAttribute *attribute = facet_settings_attribute(entity)) *out = attribute->settings;
    return 1;
  });
}
int get_own_layout(const ModelObject *entity, void (*check)(const ModelObject *), VertexLayoutObject **out) {
  if (out != nullptr) *out = nullptr;
  return guarded([=] {
    check_value_given(out);
    check(entity);
    if (FacetSettingsAttribute *attribute = facet_settings_attribute(entity)) *out = attribute->layout;
    return 1;
  });
}

// Replaces a current default; the built-in holds no extra reference for the role.
template <class Counted>
void set_default(Counted **current, Counted *builtin, Counted *value) {
  // Setting the current default again must stop here; otherwise the old reference would be given
  // up before the same object is held anew.
  if (value == *current) return;
  // Only an object that set_default itself held is released. The built-in keeps its creating
  // reference until facet_term.
  if (*current != nullptr && *current != builtin) (*current)->lose();
  if (value == nullptr) {
    *current = builtin;
  } else {
    hold(value);
    *current = value;
  }
}

// The share of a face's exact area by which its mesh's may differ beyond what its boundary's
// chords take off or add: a piece of the face left out, or surface beyond its loops meshed,
// misses by far more. Spline faces are not integrated here, their area costing more than the
// faceting.
constexpr double k_mesh_area_share = 0.1;
// Without a model deviation each face is held to this share of its box's diagonal.
constexpr double k_default_relative_deviation = 0.01;

// Compares the mesh's area with the exact area of the face. False means either that the two agree
// or that the comparison would prove nothing, so a face that cannot be judged keeps its mesh.
bool mesh_area_off_face(const MeshHandle *made, Face *face, const SurfaceDef *placed, const Transform *transform,
                        const FacetSettings *settings) {
  if (placed == nullptr || placed->kind() == SURF_SPLINE || placed->kind() == SURF_NORMAL_RULED) return false;
  // A shearing placement changes areas by more than its scale says; a view's deviation bounds no
  // chord in model space.
  if (transform != nullptr && transform->shear != 0) return false;
  if (!(settings->model_deviation > 0.0f) && settings->view_deviation > 0.0f) return false;
  // Starts negative, so an error that signed_area leaves unset is recognised below as no usable
  // result.
  double error = -1.0;
  const double scale = transform != nullptr ? transform->scale : 1.0;
  // The sign is dropped because only the size counts. The exact area is brought to the placed size
  // by the square of the scale: at scale 2 an area of 25 becomes 100.
  const double exact = std::fabs(signed_area(face, 1.0e-3, &error)) * scale * scale;
  // Written as a negated comparison so that a NaN error also ends the check.
  if (!(error >= 0.0) || error > 0.01) return false;
  const FacetMeshExtent mesh = facet_mesh_extent(made);
  // Each boundary chord lies within the deviation of its edge, so takes off or adds no more than
  // its length times it.
  const double deviation = settings->model_deviation > 0.0f ? settings->model_deviation
                                                            : k_default_relative_deviation * mesh.diagonal;
  // With an exact area of 100, a boundary of 40 and a deviation of 0.05, the allowance is 10 + 2 =
  // 12. A mesh area of 89 is accepted and one of 87 refused.
  return std::fabs(mesh.area - exact) > k_mesh_area_share * exact + mesh.boundary * deviation;
}

// With inherited set, s, layout and transform come from the caller and fill what the face lacks.
// Without it all three are ignored and looked up through the face's shell, region and body.
int face_entry(Face *face, int inherited, FacetSettings *s, VertexLayoutObject *layout, const Transform *transform) {
  if (face == nullptr) return 0;
  FacetSettings *settings = nullptr;
  VertexLayoutObject *layout_object = nullptr;
  // The face is asked first, since facet_inherit_settings fills only what is still null and the
  // nearest level must win.
  facet_inherit_settings(face, &settings, &layout_object);
  if (inherited != 0) {
    if (settings == nullptr) settings = s;
    if (layout_object == nullptr) layout_object = layout;
  } else {
    // The caller's transform is dropped before the climb, so a face outside any shell is meshed
    // without a placement.
    transform = nullptr;
    if (Shell *shell = face->shell) {
      Region *region = region_of(shell);
      Body *body = body_of(region);
      transform = transform_of(body);
      // Settings and layout are found independently. A face with settings of its own but no
      // layout, in a body that has both, keeps its settings and takes the body's layout.
      facet_inherit_settings(shell, &settings, &layout_object);
      if (region != nullptr) facet_inherit_settings(region, &settings, &layout_object);
      if (body != nullptr) {
        facet_inherit_settings(body, &settings, &layout_object);
        facet_touch_body(body);
      }
    }
  }
  // The defaults come last, after every level has been asked. Before facet_init they are null too,
  // and the missing layout is then reported below.
  if (settings == nullptr) settings = g_facet_default_settings;
  if (layout_object == nullptr) layout_object = g_facet_default_layout;
  // Without a layout no vertex can be written: the face would get no mesh while the entry
  // answered success.
  if (layout_object == nullptr || layout_object->layout == nullptr) raise_error(MSG_FACET_LAYOUT_NO_POSITION);
  facet_face(face, transform, settings, layout_object);
  // A face left without a mesh is a failure, said with its reason; the other faces go on.
  MeshHandle *made = nullptr;
  facet_face_mesh(face, &made);
  if (made == nullptr) {
    // A missing surface is told apart from a triangulation that gave nothing, as no change of
    // settings can help a face without a surface.
    facet_entry_error_set(face->surface == nullptr ? MSG_FACET_FACE_NO_SURFACE : MSG_FACET_TRIANGULATION_FAILED);
    return 0;
  }
  // A mesh folded over itself covers part of the face twice: refused, never handed out as the
  // face's. The surface is taken where the mesh was placed.
  const std::unique_ptr<SurfaceDef> placed(face->surface->transformed_definition(transform, 0));
  if (facet_mesh_folded(made, placed.get())) {
    // The handle has to leave the face, not just be refused, or facet_face_has_mesh would go on
    // reporting the folded mesh.
    facet_discard_face(face);
    facet_entry_error_set(MSG_FACET_TRIANGULATION_FAILED);
    return 0;
  }
  // A mesh that leaves out a piece of its face, or covers surface beyond its loops, is not
  // folded but misses the face's area by far more than chords do: refused too.
  if (mesh_area_off_face(made, face, placed.get(), transform, settings)) {
    // Only faces that passed the fold test get here, so the costlier exact area is not computed
    // for a folded mesh.
    facet_discard_face(face);
    facet_entry_error_set(MSG_FACET_TRIANGULATION_FAILED);
    return 0;
  }
  return 1;
}

// Follows the same rule as face_entry, one level up. What is found here goes to the faces as
// inherited values, so a face's own attribute still takes precedence.
int shell_entry(Shell *shell, int inherited, FacetSettings *s, VertexLayoutObject *layout, const Transform *transform) {
  if (shell == nullptr) return 0;
  FacetSettings *settings = nullptr;
  VertexLayoutObject *layout_object = nullptr;
  // Runs in both cases, so the shell's own values win over the caller's as well as over those of
  // its region and body.
  facet_inherit_settings(shell, &settings, &layout_object);
  if (inherited != 0) {
    if (settings == nullptr) settings = s;
    if (layout_object == nullptr) layout_object = layout;
  } else {
    Region *region = region_of(shell);
    Body *body = body_of(region);
    // Replaces the argument: a shell faceted on its own is placed by its body, or not at all when
    // it has none.
    transform = transform_of(body);
    if (region != nullptr) facet_inherit_settings(region, &settings, &layout_object);
    if (body != nullptr) {
      facet_inherit_settings(body, &settings, &layout_object);
      facet_touch_body(body);
    }
  }
  // An empty shell is a failure here, because for_each_face would answer 1 without having made any
  // mesh.
  if (shell->first_face() == nullptr) return 0;
  // Passing inherited as 1 keeps each face from climbing to the body again, so the body is touched
  // once per call and not once per face.
  return for_each_face(shell, [&](Face *face) { return face_entry(face, 1, settings, layout_object, transform); });
}

// The body is the only level above a region, so without inherited values a single further lookup
// completes the search.
int region_entry(Region *region, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                 const Transform *transform) {
  if (region == nullptr) return 0;
  FacetSettings *settings = nullptr;
  VertexLayoutObject *layout_object = nullptr;
  facet_inherit_settings(region, &settings, &layout_object);
  if (inherited != 0) {
    if (settings == nullptr) settings = s;
    if (layout_object == nullptr) layout_object = layout;
  } else {
    Body *body = body_of(region);
    transform = transform_of(body);
    if (body != nullptr) {
      facet_inherit_settings(body, &settings, &layout_object);
      facet_touch_body(body);
    }
  }
  // A region without shells answers 0. One that has a shell without faces also ends in 0, through
  // shell_entry.
  if (region->first_shell == nullptr) return 0;
  return for_each_shell(region,
                        [&](Shell *shell) { return shell_entry(shell, 1, settings, layout_object, transform); });
}

// The top of the descent takes no inherited values. Whatever the body does not set stays null on
// the way down, until a lower level or the defaults in face_entry fill it.
int body_entry(Body *body) {
  if (body == nullptr) return 0;
  FacetSettings *settings = nullptr;
  VertexLayoutObject *layout_object = nullptr;
  facet_inherit_settings(body, &settings, &layout_object);
  const Transform *transform = transform_of(body);
  // Done before the test for an empty body, so the link is cleared even when there is nothing to
  // facet.
  facet_touch_body(body);
  if (body->first_region == nullptr) return 0;
  return for_each_region(body,
                         [&](Region *region) { return region_entry(region, 1, settings, layout_object, transform); });
}

}  // namespace

void facet_inherit_settings(const ModelObject *entity, FacetSettings **s, VertexLayoutObject **layout) {
  // With both already found, the attribute lookup can be saved.
  if (*s != nullptr && *layout != nullptr) return;
  FacetSettingsAttribute *attribute = facet_settings_attribute(entity);
  if (attribute == nullptr) return;
  // An attribute may hold only one of the two. The null one is passed on as null, which leaves it
  // open for the next level.
  if (*s == nullptr) *s = attribute->settings;
  if (*layout == nullptr) *layout = attribute->layout;
}

// Leaves the body with a FacetLinkAttribute whose link is null. An existing attribute is written
// to only when its link is set, so faceting a body repeatedly makes no needless change.
int facet_touch_body(Body *body) {
  FacetLinkAttribute *link = facet_link_attribute(body);
  if (link == nullptr)
    new FacetLinkAttribute(body, nullptr);
  else if (link->link != nullptr)
    FacetLinkAttribute::set_link(link, nullptr);
  return 1;
}

int facet_attach_settings(ModelObject *entity, FacetSettings *s) {
  // Settings and layout share one attribute per entity, so an existing one is updated and its
  // layout left alone. A new one starts with a null layout, which stays open to inheritance.
  if (FacetSettingsAttribute *attribute = facet_settings_attribute(entity))
    FacetSettingsAttribute::set_settings(attribute, s);
  else
    new FacetSettingsAttribute(entity, s, nullptr);
  return 1;
}

int facet_attach_layout(ModelObject *entity, VertexLayoutObject *layout) {
  // The counterpart for layouts: settings already on the entity survive, and a new attribute
  // leaves them null.
  if (FacetSettingsAttribute *attribute = facet_settings_attribute(entity))
    FacetSettingsAttribute::set_layout(attribute, layout);
  else
    new FacetSettingsAttribute(entity, nullptr, layout);
  return 1;
}

extern "C" {

int facet_init() {
  return guarded([] {
    // A second call changes nothing and answers 0, so a caller can tell that it was not the one
    // that started the module.
    if (g_facet_initialised != 0) return 0;
    facet_library_init();
    facet_face_module_init();
    g_facet_builtin_settings = new FacetSettings;
    g_facet_builtin_layout = new VertexLayoutObject(2, k_facet_builtin_layout_ids);
    // The built-ins become the defaults without passing through set_default, since the role costs
    // them no reference.
    g_facet_default_settings = g_facet_builtin_settings;
    g_facet_default_layout = g_facet_builtin_layout;
    g_opt_facet_no_merge = new NamedOption("opt_facet_no_merge", 0);
    // Raised last, so the flag is set only when everything above exists.
    g_facet_initialised = 1;
    return 1;
  });
}

int facet_term() {
  return guarded([] {
    if (g_facet_initialised == 0) return 0;
    facet_library_shutdown();
    facet_face_module_term();
    // Must run while the built-ins still exist: a null value makes the built-in current again and
    // releases a default that the caller had set.
    set_default(&g_facet_default_settings, g_facet_builtin_settings, static_cast<FacetSettings *>(nullptr));
    set_default(&g_facet_default_layout, g_facet_builtin_layout, static_cast<VertexLayoutObject *>(nullptr));
    // Only now does nothing use the built-ins as defaults, so their creating references can be
    // given up. Nulling the pointers afterwards keeps later calls from reaching them.
    g_facet_builtin_settings->lose();
    g_facet_builtin_layout->lose();
    g_facet_builtin_settings = nullptr;
    g_facet_builtin_layout = nullptr;
    g_facet_default_settings = nullptr;
    g_facet_default_layout = nullptr;
    delete g_opt_facet_no_merge;
    g_opt_facet_no_merge = nullptr;
    g_facet_initialised = 0;
    return 1;
  });
}

int facet_settings_create(FacetSettings **out) {
  if (out != nullptr) *out = nullptr;
  return guarded([out] {
    // A null out is refused before anything is created, as the new object would otherwise have no
    // owner.
    check_value_given(out);
    *out = new FacetSettings;
    return 1;
  });
}

int facet_settings_set(FacetSettings *s, double view_deviation, double aspect_limit, double model_deviation,
                       double normal_angle, double silhouette_deviation, double min_edge, int min_level,
                       int max_level, int output_mode) {
  return guarded([=] {
    // Every value is checked before the edit bracket opens, so that a refused call stores none of
    // them: a NaN limit would pass every comparison the faceter makes and switch nothing off.
    check_object_arg(s);
    // Zero is accepted: mesh_area_off_face, for one, reads a deviation of 0 as not set.
    for (const double limit : {view_deviation, aspect_limit, model_deviation, normal_angle, silhouette_deviation, min_edge})
      check_not_negative(limit, CHECK_NAME_DISTANCE);
    s->set_editing(1);
    // The limits are stored as float, so 0.1 given as a double does not compare equal to the
    // stored value.
    s->set_view_deviation(static_cast<float>(view_deviation));
    s->set_aspect_limit(static_cast<float>(aspect_limit));
    s->set_model_deviation(static_cast<float>(model_deviation));
    s->set_normal_angle(static_cast<float>(normal_angle));
    s->set_silhouette_deviation(static_cast<float>(silhouette_deviation));
    s->set_min_edge(static_cast<float>(min_edge));
    s->set_min_level(min_level);
    s->set_max_level(max_level);
    s->set_output_mode(output_mode);
    s->set_editing(0);
    return 1;
  });
}

int facet_set_body_settings(Body *body, FacetSettings *s, int recurse) {
  return guarded([=] {
    check_body_arg(body);
    // The answer covers the body and, with recurse, everything below it. A failure further down
    // gives 0 but does not undo what was already attached.
    return set_body_settings(body, s, recurse);
  });
}
int facet_set_region_settings(Region *region, FacetSettings *s, int recurse) {
  return guarded([=] {
    check_region_arg(region);
    return set_region_settings(region, s, recurse);
  });
}
int facet_set_shell_settings(Shell *shell, FacetSettings *s, int recurse) {
  return guarded([=] {
    check_shell_arg(shell);
    return set_shell_settings(shell, s, recurse);
  });
}
int facet_set_face_settings(Face *face, FacetSettings *s) {
  return guarded([=] {
    check_face_arg(face);
    return set_face_settings(face, s);
  });
}
// The matching check function is passed along, so an argument of the wrong kind is refused before
// its attribute is looked for.
int facet_get_body_settings(Body *body, FacetSettings **out) { return get_own_settings(body, check_body_arg, out); }
int facet_get_region_settings(Region *region, FacetSettings **out) { return get_own_settings(region, check_region_arg, out); }
int facet_get_shell_settings(Shell *shell, FacetSettings **out) { return get_own_settings(shell, check_shell_arg, out); }
int facet_get_face_settings(Face *face, FacetSettings **out) { return get_own_settings(face, check_face_arg, out); }

int facet_layout_create(int count, const int *ids, VertexLayoutObject **out) {
  if (out != nullptr) *out = nullptr;
  return guarded([=] {
    check_value_given(out);
    // Checked before the object is built, so a refused id list leaves null in out.
    check_layout_ids(count, ids);
    *out = new VertexLayoutObject(count, ids);
    return 1;
  });
}

int facet_layout_set(int count, const int *ids, VertexLayoutObject *layout) {
  return guarded([=] {
    check_object_arg(layout);
    check_layout_ids(count, ids);
    // Reached only with ids that passed the checks, so a refused call leaves the layout's fields
    // as they were.
    layout->set_fields(count, ids);
    return 1;
  });
}

int facet_set_body_layout(Body *body, VertexLayoutObject *layout, int recurse) {
  return guarded([=] {
    check_body_arg(body);
    // Raises 2047 for an object that holds no layout; set_body_layout alone would answer 0 without
    // giving a reason.
    check_condition_2047(attachable(layout) ? 1 : 0);
    return set_body_layout(body, layout, recurse);
  });
}
int facet_set_region_layout(Region *region, VertexLayoutObject *layout, int recurse) {
  return guarded([=] {
    check_region_arg(region);
    check_condition_2047(attachable(layout) ? 1 : 0);
    return set_region_layout(region, layout, recurse);
  });
}
int facet_set_shell_layout(Shell *shell, VertexLayoutObject *layout, int recurse) {
  return guarded([=] {
    check_shell_arg(shell);
    check_condition_2047(attachable(layout) ? 1 : 0);
    return set_shell_layout(shell, layout, recurse);
  });
}
int facet_set_face_layout(Face *face, VertexLayoutObject *layout) {
  return guarded([=] {
    check_face_arg(face);
    check_condition_2047(attachable(layout) ? 1 : 0);
    return set_face_layout(face, layout);
  });
}
int facet_get_body_layout(Body *body, VertexLayoutObject **out) { return get_own_layout(body, check_body_arg, out); }
int facet_get_region_layout(Region *region, VertexLayoutObject **out) { return get_own_layout(region, check_region_arg, out); }
int facet_get_shell_layout(Shell *shell, VertexLayoutObject **out) { return get_own_layout(shell, check_shell_arg, out); }
int facet_get_face_layout(Face *face, VertexLayoutObject **out) { return get_own_layout(face, check_face_arg, out); }

// Null restores the built-in settings, as set_default does for either role.
int facet_set_default_settings(FacetSettings *s) {
  return guarded([=] {
    set_default(&g_facet_default_settings, g_facet_builtin_settings, s);
    return 1;
  });
}
int facet_get_default_settings(FacetSettings **out) {
  // The built-in is reported as null, so the result can be handed back to
  // facet_set_default_settings later and restores the same state. Works without a guard, since it
  // only reads two pointers.
  if (out != nullptr) *out = g_facet_default_settings == g_facet_builtin_settings ? nullptr : g_facet_default_settings;
  return 1;
}
int facet_set_default_layout(VertexLayoutObject *layout) {
  return guarded([=] {
    set_default(&g_facet_default_layout, g_facet_builtin_layout, layout);
    return 1;
  });
}
int facet_get_default_layout(VertexLayoutObject **out) {
  // Before facet_init and after facet_term both pointers are null, and the answer is null as well.
  if (out != nullptr) *out = g_facet_default_layout == g_facet_builtin_layout ? nullptr : g_facet_default_layout;
  return 1;
}

int facet_body(Body *body) {
  return guarded([=] {
    check_body_arg(body);
    // Answers 1 only when every face got an accepted mesh. Faces that succeeded keep theirs even
    // if another failed.
    return body_entry(body);
  });
}
int facet_region(Region *region, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                 const Transform *transform) {
  return guarded([=] {
    check_region_arg(region);
    // The transform is checked only when it will be used; without inherited, region_entry takes
    // the body's instead.
    if (inherited != 0) check_finite_transform(transform);
    return region_entry(region, inherited, s, layout, transform);
  });
}
int facet_shell(Shell *shell, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                const Transform *transform) {
  return guarded([=] {
    check_shell_arg(shell);
    if (inherited != 0) check_finite_transform(transform);
    // With inherited set the body is not touched here, because only the branch that climbs to the
    // body does so.
    return shell_entry(shell, inherited, s, layout, transform);
  });
}
int facet_face_entry(Face *face, int inherited, FacetSettings *s, VertexLayoutObject *layout,
                     const Transform *transform) {
  return guarded([=] {
    check_face_arg(face);
    if (inherited != 0) check_finite_transform(transform);
    // Called directly with inherited as 0, this finds the same settings, layout and placement for
    // the face as a call on its whole body would.
    return face_entry(face, inherited, s, layout, transform);
  });
}

int facet_face_has_mesh(Face *face, int *flag) {
  if (flag != nullptr) *flag = 0;
  return guarded([=] {
    check_face_arg(face);
    MeshHandle *handle = nullptr;
    facet_face_mesh(face, &handle);
    // A null flag is tolerated, in which case the call only checks the face. A handle is enough
    // for 1, whatever it holds.
    if (flag != nullptr) *flag = handle != nullptr ? 1 : 0;
    return 1;
  });
}

}  // extern "C"
