#pragma once
// What the tests of contacts accept in place of an answer.
#include <gtest/gtest.h>

#include "runtime/messages/message_codes.h"

namespace ssi_test {

// A marcher error (9001 to 9008), raised in place of an answer it could not trace.
inline bool is_marcher_code(int code) {
  return code >= MSG_MARCH_PAIR_NOT_TANGENTIAL && code <= MSG_MARCH_LONE_SINGLE;
}

// What a call near a contact may raise rather than answer part of the intersection: a marcher
// error, or a traced curve whose fit does not settle (20012).
inline bool is_untraced_code(int code) { return is_marcher_code(code) || code == MSG_SSI_NOT_CONVERGED; }

// Whether an answer to check came back, else which codes may be raised in its place. At exact
// contact: at fit tolerance 1e-4 always (but for rows the marcher cannot trace, which raise its
// codes); at 1e-6 the fit of a curve beside the point may not settle, where the normals stay nearly
// parallel: the piece ends short inside the box (20012), or the marcher closes the two curves
// through the point into one missing it by more than the tolerance, which the answer's check turns
// into 2001. Off contact by a hair the marcher may raise its own codes beside the touching point.
// Nothing else is let through.
inline bool higher_order_answered(int code, double hair, double tolerance, bool traced) {
  const bool marcher_code = is_marcher_code(code);
  if (hair == 0.0 && !traced) {
    EXPECT_TRUE(marcher_code) << code;
    return false;
  }
  if (code == 0) return true;
  if (hair != 0.0) {
    EXPECT_TRUE(marcher_code) << code;
  } else {
    EXPECT_TRUE(tolerance == 1e-6 && (code == MSG_OPERATION_FAILED || code == MSG_SSI_NOT_CONVERGED)) << code;
  }
  return false;
}

}  // namespace ssi_test
