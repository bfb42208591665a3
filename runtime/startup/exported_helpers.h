#pragma once
// Helpers that let a host whose language runtime differs from the kernel's hand files and memory
// back to the runtime they belong to: files opened, flushed and closed, memory and result chains
// freed, objects deleted, all by the kernel's own runtime. They hold no state and raise nothing.

#include <cstdio>

class HostDeletable;

extern "C" {
// The file opened with the kernel's runtime; null on failure.
FILE *lib_fopen(const char *name, const char *mode);
// 0 on success, as the runtime's fclose; nothing (and 0) for null.
int lib_fclose(FILE *file);
int lib_fflush(FILE *file);
// Frees a block of the kernel's heap; null does nothing.
void lib_free(void *block);
// Frees *block and leaves *block as it was.
void lib_free_block(void **block);
// Frees *block and sets it to null; the second name serves a second result type.
void lib_free_and_clear(void **block);
void lib_free_and_clear_alt(void **block);
// The runtime's last error number.
int lib_runtime_word();
// Frees every node of a chain whose link is the node's first word, and leaves *head null.
void lib_free_chain(void **head);
// The same for nodes whose link is their fourth pointer-sized word.
void lib_free_chain_next12(void **head);
// Deletes the object through its virtual destructor; null does nothing.
void lib_delete_object(HostDeletable *object);
}
