#pragma once
// The journal: the text file in which every call of an outside operation is recorded with its
// arguments and outcome, so that the calls can be replayed. One record reads
//     name input... ( nested records... ) code output...
// with single spaces between the words and a newline after the last one: the name follows the
// previous record's newline directly, the nested part holds the records of the calls the
// operation's worker made, and the outputs are present only when the code is 0.

class TextWriter;

extern TextWriter g_journal_writer;
// Every journal record is written through this writer.
extern TextWriter *g_journal;

// What separates the words of a record, and what ends it.
extern const char *const JOURNAL_SEPARATOR;
extern const char *const JOURNAL_RECORD_END;

// 1 when the named journal file opened.
int journal_open(const char *file_name);
// The words that open and close the nested part of a record: "(" and ")", each with its separator.
void journal_write_begin_mark();
void journal_write_end_mark();
