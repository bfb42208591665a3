#include <gtest/gtest.h>

#include "platform/host_loader.h"
#include "platform/structured_exception.h"
#include "runtime/error.h"

TEST(Startup, RaisedErrorCarriesItsCode) {
  try {
    raise_error(16005);
    FAIL() << "raise_error returned";
  } catch (const PlatformException &e) {
    EXPECT_EQ(e.code(), 16005);
  }
}
