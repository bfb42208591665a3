#pragma once
// Error codes raised by the object model and its operation frame.

// Operation outcomes.
constexpr int OP_SUCCESS = 0;
constexpr int OP_WORKER_FAILED = 2001;

// Change log.
constexpr int ERROR_NO_OPEN_STEP_TO_END = 5001;
constexpr int ERROR_LOG_NOT_IN_HISTORY = 5002;
constexpr int ERROR_CHANGE_WITHOUT_STEP = 5003;
constexpr int ERROR_NO_HISTORY_TO_LINK = 5004;
constexpr int ERROR_HISTORY_LOG_LEFT = 5006;
constexpr int ERROR_HISTORY_WRONG_STATE = 5007;

// Model objects.
constexpr int ERROR_OBJECT_ALREADY_LOST = 8002;

// Block pools and the heap.
constexpr int ERROR_OUT_OF_MEMORY = 16005;
