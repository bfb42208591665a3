#pragma once
// Replaying a journal of recorded calls, one call at a time, each giving its result code.
#include "model/objects/journal_replay.h"
