/*
 * Checks that raising code 16005 lets raised_code report that same number.
 */
#include <gtest/gtest.h>

#include "platform/host_loader.h"
#include "runtime/messages/error.h"
#include "tests/support/raised_code.h"

TEST(Startup, RaisedErrorCarriesItsCode) {
  EXPECT_EQ(raised_code([] { raise_error(16005); }), 16005);
}
