#pragma once
// StreamTokenList: the tokens of the part of a record that no registered class reads (the fields of
// unregistered classes, the data of an unregistered definition class). It copies, saves, reads and
// prints them, and handles the two kinds that point outside the list: object references and nested
// shared definitions (on which it holds one reference each).

#include <cstdio>

class ObjectList;
class StreamToken;

struct StreamTokenNode {
  StreamToken *token;  // owned
  StreamTokenNode *next;
};

class StreamTokenList {
 public:
  StreamTokenList() = default;
  ~StreamTokenList() { clear(); }
  StreamTokenList(const StreamTokenList &) = delete;
  StreamTokenList &operator=(const StreamTokenList &) = delete;

  // Frees every token and node and gives back the definitions of group tokens.
  void clear();
  // Takes over token.
  void append(StreamToken *token);
  int is_empty() const { return first == nullptr ? 1 : 0; }
  // Replaces the contents by copies of source's tokens: references become their objects' indices in
  // list (fixed later like every reference of a copy); group definitions are shared.
  void copy_from(const StreamTokenList &source, ObjectList *list);
  // Writes the tokens to the current stream: groups through the definition writer, references
  // through obj_write_ref (so the objects are saved too).
  void save(ObjectList *save_list) const;
  // Reads tokens from the current stream to the end of the record, or through the end of a group.
  void read();
  void debug_print(const char *label, FILE *stream) const;

  StreamTokenNode *first = nullptr;
  StreamTokenNode *last = nullptr;
};

// A cursor over a list's tokens.
class StreamTokenCursor {
 public:
  explicit StreamTokenCursor(const StreamTokenList &list) : list_(&list), node_(list.first) {}
  // The next token, or null at the end.
  StreamToken *next() {
    if (node_ == nullptr) return nullptr;
    StreamToken *token = node_->token;
    node_ = node_->next;
    return token;
  }
  void reset() { node_ = list_->first; }

 private:
  const StreamTokenList *list_;
  StreamTokenNode *node_;
};
