/*
 * Hangs an ordered array of object links on an owner. The links are handled as bare addresses:
 * printing does not follow them, saving writes only the WorkAttribute part, and copying keeps them
 * unchanged.
 */
#include "model/attributes/sweep_link_attribute.h"

#include "model/files/model_stream_facade.h"
#include "runtime/messages/debug_print.h"

int g_type_sweep_link_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SweepLinkAttribute);

SweepLinkAttribute::SweepLinkAttribute(ModelObject *owner_object, ModelObject *link0, ModelObject *link1,
                                       ModelObject *link2, ModelObject *link3) {
  // The slots are filled before linking, so the attribute is complete once the owner can reach it.
  links[0] = link0;
  links[1] = link1;
  links[2] = link2;
  links[3] = link3;
  link_at_head(owner_object);
}

void SweepLinkAttribute::debug_print(FILE *stream) const {
  WorkAttribute::debug_print(stream);
  if (stream == nullptr) return;
  for (int i = 0; i < SWEEP_LINK_COUNT; ++i) {
    std::fprintf(stream, "  link %d ", i);
    debug_print_pointer(links[i], stream);
    std::fputc('\n', stream);
  }
}

void SweepLinkAttribute::collect_references(ObjectList *list) const { WorkAttribute::collect_references(list); }

void SweepLinkAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  WorkAttribute::save_data(saved);
}

void SweepLinkAttribute::restore_data() { WorkAttribute::restore_data(); }

void SweepLinkAttribute::copy_data(ObjectList *index, const SweepLinkAttribute &source) {
  WorkAttribute::copy_data(index, source);
  // A copy refers to the same objects as its source, not to their copies. These are real pointers,
  // not indexes, so fix_pointers_data leaves them alone.
  for (int i = 0; i < SWEEP_LINK_COUNT; ++i) links[i] = source.links[i];
}

void SweepLinkAttribute::fix_pointers_data(ModelObject **table) { WorkAttribute::fix_pointers_data(table); }
