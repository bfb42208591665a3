/*
 * Keeps tokens in file order in a singly linked list and looks after the two kinds whose value
 * lies outside it. For a group's definition, read() and copy_from() take a reference and clear()
 * gives it back. read() fills the list from the current stream, and save() walks it in the same
 * order to write it out.
 */
#include "model/files/stream_token_list.h"

#include <memory>

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def.h"
#include "model/files/shared_def_io.h"
#include "model/files/stream_token.h"
#include "model/objects/model_object.h"
#include "model/objects/object_list.h"

namespace {

constexpr const char *TOKEN_LIST_CONTINUATION_LABEL = "      ";

}  // namespace

void StreamTokenList::clear() {
  StreamTokenNode *node = first;
  // The list is emptied before the first release, so from then on it no longer leads to nodes that
  // are being deleted.
  first = nullptr;
  last = nullptr;
  while (node != nullptr) {
    StreamTokenNode *next = node->next;
    StreamToken *token = node->token;
    // Deleting the token does not release its definition, and the pointer is gone afterwards, so
    // the release comes first.
    if (token->kind == TOKEN_GROUP_BEGIN) shared_def_release(token->definition());
    delete token;
    delete node;
    node = next;
  }
}

void StreamTokenList::append(StreamToken *token) {
  // If the node cannot be allocated, owned deletes the token; once the node holds it, owned lets
  // go.
  std::unique_ptr<StreamToken> owned(token);
  auto *node = new StreamTokenNode{token, nullptr};
  owned.release();
  if (last == nullptr) {
    first = node;
  } else {
    last->next = node;
  }
  last = node;
}

void StreamTokenList::copy_from(const StreamTokenList &source, ObjectList *list) {
  // source must be another list, since its tokens would be gone after this.
  clear();
  for (StreamTokenNode *node = source.first; node != nullptr; node = node->next) {
    auto copy = std::make_unique<StreamToken>();
    copy->copy(*node->token);
    if (copy->kind == TOKEN_REFERENCE) {
      // The index overwrites the copied pointer in the same union. The source token must already
      // hold an object here, not an index.
      copy->value.integer = object_list_index_of(list, node->token->object());
    } else if (copy->kind == TOKEN_GROUP_BEGIN) {
      // copy() duplicated the bare pointer; this takes the reference that clear() will give back.
      shared_def_retain(copy->definition());
    }
    append(copy.release());
  }
}

void StreamTokenList::save(ObjectList *save_list) const {
  for (StreamTokenNode *node = first; node != nullptr; node = node->next) {
    const StreamToken *token = node->token;
    switch (token->kind) {
      case TOKEN_GROUP_BEGIN:
        def_write_shared(token->definition());
        break;
      case TOKEN_GROUP_END:
        // Written by the definition writer with its group.
        break;
      case TOKEN_REFERENCE:
        obj_write_ref(token->object(), save_list);
        break;
      default:
        ms_write_token(token);
        break;
    }
  }
}

void StreamTokenList::read() {
  // Every token takes at least one byte of the file, so the loop ends with it.
  for (;;) {
    std::unique_ptr<StreamToken> token(ms_read_token());
    if (token == nullptr) return;
    // Kept aside because token is null once it has been released to append().
    int kind = token->kind;
    if (kind == TOKEN_GROUP_BEGIN) {
      // The list holds its reference from here on, so an error while the definition is read
      // leaves nothing behind.
      append(token.release());
      SharedDef *def = def_restore_shared(nullptr, nullptr, 1);
      shared_def_retain(def);
      // The group's token is still the last one, as nothing in this loop appends before its
      // definition is set.
      last->token->value.pointer = def;
      continue;
    }
    append(token.release());
    // A group end is stored before the loop stops, while an end of record leaves no token behind.
    if (kind == TOKEN_GROUP_END) return;
  }
}

void StreamTokenList::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  const char *current = label;
  for (StreamTokenNode *node = first; node != nullptr; node = node->next) {
    const StreamToken *token = node->token;
    // References are printed here because the token's own debug_print would show the pointer's
    // bits as a number.
    if (token->kind == TOKEN_REFERENCE) {
      ModelObject *object = token->object();
      std::fprintf(stream, "%s ", current != nullptr ? current : "token");
      if (object == nullptr) {
        std::fputs("none\n", stream);
      } else {
        std::fprintf(stream, "%s %d\n", object->type_name(), object->debug_index(1));
      }
    } else if (token->kind == TOKEN_GROUP_BEGIN) {
      std::fprintf(stream, "%s ", current != nullptr ? current : "token");
      if (token->definition() != nullptr) {
        token->definition()->debug_print(nullptr, 1, stream);
      } else {
        std::fputs("none", stream);
      }
      std::fputc('\n', stream);
    } else {
      token->debug_print(current, stream);
    }
    // The caller's label stands on the first line; later tokens get blanks of a fixed width
    // instead.
    current = TOKEN_LIST_CONTINUATION_LABEL;
  }
}
