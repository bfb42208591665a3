#pragma once
// The two places a spline record is written to and read from: the current ModelStream (no
// writer or reader given) or the journal's text streams. Internal to the spline geometry.

#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Where a record goes: the model stream or a journal writer.
struct SplRecordSink {
  TextWriter *writer = nullptr;  // null: the current ModelStream
  void word(const char *text) {
    if (writer == nullptr) {
      ms_write_name(text);
    } else {
      text_write_string(writer, text);
      text_write_string(writer, " ");
    }
  }
  void integer(int value) {
    if (writer == nullptr) {
      ms_write_int(value);
    } else {
      text_write_int(writer, value);
      text_write_string(writer, " ");
    }
  }
  void real(double value) {
    if (writer == nullptr) {
      ms_write_double(value);
    } else {
      text_write_double(writer, value);
      text_write_string(writer, " ");
    }
  }
  void line_break() {
    if (writer == nullptr) {
      ms_line_break();
    } else {
      text_write_string(writer, "\n");
    }
  }
};

// Where a record comes from. The journal source raises 102001 when the text ends or holds no
// value of the kind asked for: the record is damaged.
struct SplRecordSource {
  TextReader *reader = nullptr;  // null: the current ModelStream
  void word(char *buffer, int size) {
    if (reader == nullptr) {
      ms_read_name(buffer, size);
      return;
    }
    if (text_read_word(reader, buffer, size)->ok() == 0) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
  }
  int integer() {
    if (reader == nullptr) return ms_read_int();
    int value = 0;
    if (text_read_int(reader, &value)->ok() == 0) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    return value;
  }
  double real() {
    if (reader == nullptr) return ms_read_double();
    double value = 0.0;
    if (text_read_double(reader, &value)->ok() == 0) raise_error(MSG_SPLINE_CURVE_SPAN_COUNT);
    return value;
  }
};
