#pragma once
// The exported boundary of the faceter's entries: a kernel error raised below must not unwind
// into a C host. The entry answers 0 and keeps the error's code for facet_last_error, so that
// no code given to an entry is dropped.

#include <new>

#include "platform/structured_exception.h"
#include "runtime/messages/message_codes.h"

// The code facet_last_error answers: 0 when the last guarded entry raised nothing.
void facet_entry_error_set(int code);

// Runs the work with the code cleared; on a kernel error (or no memory) keeps its code and
// answers 0, after on_error has tidied what the work left.
template <class Work, class OnError>
int facet_entry_guarded(Work work, OnError on_error) {
  facet_entry_error_set(0);
  try {
    return work();
  } catch (const PlatformException &error) {
    facet_entry_error_set(error.code());
  } catch (const std::bad_alloc &) {
    facet_entry_error_set(MSG_FACET_NO_MEMORY);
  }
  on_error();
  return 0;
}

template <class Work>
int facet_entry_guarded(Work work) {
  return facet_entry_guarded(work, [] {});
}
