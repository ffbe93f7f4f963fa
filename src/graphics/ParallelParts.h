#pragma once
#include <functional>

namespace graphics {

// Runs body(part, begin, end) for `parts` consecutive slices of [0, count), each on a thread of
// its own (the first on the calling thread), and returns when all are done. A thread the system
// will not start runs its slice on the calling thread instead. body must not throw.
void ParallelParts(int count, int parts, const std::function<void(int part, int begin, int end)>& body);

// The processor's cores, at least 1.
int Cores();

}  // namespace graphics
