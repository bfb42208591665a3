/*
 * Checks the free ms_ functions, which act on whichever stream is current, and the writing of
 * tokens to a text stream. Values go through a stream over a temporary file and are read back or
 * compared as bytes. The current stream is shared global state: a test that uses it sets it first
 * and leaves it null, by hand or by letting the stream be destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/files/binary_model_stream.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/files/stream_token.h"
#include "model/files/text_model_stream.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

TEST(ModelStreamFacade, WithoutAStreamWritesNothingAndReadsDefaults) {
  ms_set_current(nullptr);
  ms_write_int(5);
  ms_write_string("text");
  ms_write_name("Name");
  ms_end_record();
  EXPECT_EQ(ms_read_int(), 0);
  EXPECT_EQ(ms_read_record_index(), -1);
  EXPECT_EQ(ms_read_token(), nullptr);
  EXPECT_EQ(ms_read_double(), MS_DEFAULT_DOUBLE);
  EXPECT_EQ(ms_write_header(105, 1, 1, 0), 0);
  EXPECT_EQ(ms_is_self_describing(), 0);
  EXPECT_EQ(ms_seek(0), -1);
  int length = 1;
  EXPECT_EQ(ms_read_string(&length), nullptr);
  Point3 p;
  ms_read_point(&p);
  EXPECT_EQ(p.x, MS_DEFAULT_DOUBLE);
}

TEST(ModelStreamFacade, ADestroyedStreamIsNoLongerCurrent) {
  FILE *file = std::tmpfile();
  {
    // The inner block ends the stream before the file is closed, since a stream hands over its
    // buffered bytes at its end.
    BinaryModelStream stream(file);
    ms_set_current(&stream);
    EXPECT_EQ(ms_current(), &stream);
  }
  EXPECT_EQ(ms_current(), nullptr);
  std::fclose(file);
}

TEST(ModelStreamFacade, CompositeValuesReadBackInTheirOwnForm) {
  ScopedFile file(std::tmpfile());
  BinaryModelStream stream(file);
  ms_set_current(&stream);
  // The larger bound goes in first, so the interval read has to put its ends in order: 5 then 2
  // gives low 2 and high 5.
  ms_write_double(5.0);
  ms_write_double(2.0);
  ms_write_transform(nullptr);
  Transform turned;
  transform_make_rotation(turned, 0.5, g_z_axis);
  turned.translation = Vector3(1, 2, 3);
  ms_write_transform(&turned);
  const Vector3 zero(0, 0, 0);
  ms_write_vector(&zero);
  const Vector3 long_vector(0, 3, 4);
  ms_write_vector(&long_vector);
  ms_seek(0);

  Interval interval;
  ms_read_interval(&interval);
  EXPECT_EQ(interval.low, 2.0);
  EXPECT_EQ(interval.high, 5.0);
  // Starts away from the identity, so a read that left its target untouched would fail the checks.
  Transform identity(Matrix3(2.0), Vector3(9, 9, 9), 3.0, 1, 1, 1);
  ms_read_transform(&identity);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(identity.matrix.m[i], (i % 4 == 0) ? 1.0 : 0.0);
  EXPECT_EQ(identity.scale, 1.0);
  EXPECT_EQ(identity.translation.x, 0.0);
  EXPECT_EQ(identity.rotation, 0);
  Transform read_back;
  ms_read_transform(&read_back);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(read_back.matrix.m[i], turned.matrix.m[i]);
  EXPECT_EQ(read_back.rotation, turned.rotation);
  EXPECT_EQ(read_back.translation.z, 3.0);
  UnitVector3 unit(1, 0, 0);
  ms_read_unit_vector(&unit);
  EXPECT_TRUE(unit.is_null()) << "stored zeros read as the null direction";
  // The stored (0, 3, 4) has length 5, so the unit vector read is (0, 0.6, 0.8).
  ms_read_unit_vector(&unit);
  EXPECT_DOUBLE_EQ(unit.y, 0.6);
  EXPECT_DOUBLE_EQ(unit.z, 0.8);
  ms_set_current(nullptr);
}

TEST(ModelStreamFacade, WordTokensAreWrittenWholeAndUnknownKindsNotAtAll) {
  FILE *file = std::tmpfile();
  {
    TextModelStream stream(file);
    // The count 8 takes in the line break and the trailing blank, and the stream must add no
    // separator of its own.
    StreamToken word(TOKEN_WORD, static_cast<void *>(stream_text_copy("3 4\n  5 ", 8)));
    stream.write_token(&word);
    StreamToken stranger(99, static_cast<std::int64_t>(1));
    stream.write_token(&stranger);
  }
  EXPECT_EQ(file_bytes(file), "3 4\n  5 ");
  std::fclose(file);
}

}  // namespace
