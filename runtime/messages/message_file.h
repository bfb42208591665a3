#pragma once
// Reader of the message file: plain text, one message a line as "<number> <text>" with numbers 1
// to 501; blank lines and lines whose first non-blank character is '#' are comments; lines end in
// LF or CRLF. A text the file does not give reads as the empty text.

constexpr int MSG_FILE_TEXT_COUNT = 501;
// Longest text kept; a longer line is malformed.
constexpr int MSG_FILE_MAX_TEXT = 1000;

// Called for each malformed line (bad number, number out of range, repeated number, text too
// long) with the file's path and the line number; the line is skipped.
using MsgFileLineRoutine = void (*)(const char *path, int line);

// Reads the whole file at path, replacing whatever was read before. 0 when it cannot be opened
// (the earlier texts are kept then), else 1.
int msg_file_open(const char *path, MsgFileLineRoutine routine);

// Text number (1 to 501); the empty text for a number the file did not give or outside the range.
// Valid until the next msg_file_open.
const char *msg_file_text(int number);

// The reader's own line routine: counts the malformed lines of the last file read.
void msg_file_skip_line(const char *path, int line);
int msg_file_skipped_lines();
