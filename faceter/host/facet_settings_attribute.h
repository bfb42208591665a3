#pragma once
// The host's choices kept on the model. FacetSettingsAttribute on a body, region, shell or face
// holds that entity's own FacetSettings and VertexLayoutObject (a null field: the entity inherits
// the value); unlike the cached results, these references are persistent and are saved, restored,
// copied and split with their owner. FacetLinkAttribute marks a body faceted through the entry
// layer: transforming the body discards the facets of all its faces.

#include <cstdio>

#include "faceter/host/facet_attributes.h"

class Body;
class FacetSettings;
class VertexLayoutObject;

extern int g_type_facet_settings_attribute;
extern int g_type_facet_link_attribute;

struct FacetSettingsAttributeFields {
  // Each holds one reference. A backup keeps the same two pointers: every change of a count is
  // logged on the counted object itself, so a roll-back restores pointers and counts together.
  FacetSettings *settings;     // may be null
  VertexLayoutObject *layout;  // may be null
};

class FacetSettingsAttribute final
    : public ModelClass<FacetSettingsAttribute, FacetAttribute, FacetSettingsAttributeFields> {
  MODEL_CLASS_STATICS(FacetSettingsAttribute, "FacetSettingsAttribute", g_type_facet_settings_attribute);

 public:
  FacetSettingsAttribute() = default;
  // Each non-null object gains one reference.
  FacetSettingsAttribute(ModelObject *owner, FacetSettings *settings_, VertexLayoutObject *layout_);
  ~FacetSettingsAttribute() override;

  // Logged (8010 for null); the old object loses one reference, the new one gains one.
  static void set_settings(FacetSettingsAttribute *attribute, FacetSettings *value);
  static void set_layout(FacetSettingsAttribute *attribute, VertexLayoutObject *value);

  void owner_split(ModelObject *new_part) override;
  void owner_merged(ModelObject *other, int side) override;
  // Releases both references, then loses the attribute; the fields keep their values.
  void lose() override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetSettingsAttribute &source);
  void fix_pointers_data(ModelObject **table);
};

struct FacetLinkAttributeFields {
  ModelObject *link;  // never saved; the faceter only ever clears it
};

class FacetLinkAttribute final : public ModelClass<FacetLinkAttribute, FacetAttribute, FacetLinkAttributeFields> {
  MODEL_CLASS_STATICS(FacetLinkAttribute, "FacetLinkAttribute", g_type_facet_link_attribute);

 public:
  FacetLinkAttribute() = default;
  FacetLinkAttribute(Body *owner, ModelObject *link_);

  // Logged (8010 for null).
  static void set_link(FacetLinkAttribute *attribute, ModelObject *value);

  void owner_split(ModelObject *new_part) override;
  void owner_transformed(const Transform *t) override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FacetLinkAttribute &source);
  void fix_pointers_data(ModelObject **table);
};

// The owner's attribute of the class; null when it has none (or for a null owner).
FacetSettingsAttribute *facet_settings_attribute(const ModelObject *owner);
FacetLinkAttribute *facet_link_attribute(const ModelObject *owner);
