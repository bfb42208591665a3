/*
 * Owns the one writer behind the journal and writes the marks around nested records, chaining each
 * separator on the writer that text_write_string returns.
 */
#include "model/objects/journal.h"

#include "model/files/text_writer.h"

TextWriter g_journal_writer;
TextWriter *g_journal = &g_journal_writer;

const char *const JOURNAL_SEPARATOR = " ";
const char *const JOURNAL_RECORD_END = "\n";

int journal_open(const char *file_name) { return g_journal->open(file_name); }

void journal_write_begin_mark() { text_write_string(text_write_string(g_journal, "("), JOURNAL_SEPARATOR); }

void journal_write_end_mark() { text_write_string(text_write_string(g_journal, ")"), JOURNAL_SEPARATOR); }
