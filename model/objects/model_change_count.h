#pragma once
// A count that moves with every change to the model: each object made or destroyed, each write of
// a setter (every setter backs its object up first) and each undo or redo of a change. What a
// query keeps from one call to the next about a body is sound only while the count stands where
// it stood when the query made it.
#include <cstdint>

std::uint64_t model_change_count();
