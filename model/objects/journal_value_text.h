#pragma once
// The journal's text form of a string: its length, then the code of each character, separated by
// single spaces. It reads back as a counted array of char (journal_arg_type.h).

class TextWriter;

TextWriter *text_write_char_array(TextWriter *writer, const char *text);
