/*
 * Splits a range into near-equal slices, runs them on new threads and the caller's, and joins
 * before returning.
 */
#include "graphics/ParallelParts.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace graphics {

void ParallelParts(int count, int parts, const std::function<void(int part, int begin, int end)>& body) {
    parts = std::clamp(parts, 1, std::max(count, 1));
    // Widened so that count * part cannot overflow; 10 items in 3 parts start at 0, 3 and 6.
    const auto begin = [&](int part) { return static_cast<int>(static_cast<long long>(count) * part / parts); };
    std::vector<std::thread> threads;
    std::vector<int> leftOver;
    // Reserved up front so that emplace_back need not grow the vector while threads are running.
    threads.reserve(parts);
    for (int part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(body, part, begin(part), begin(part + 1));
        } catch (const std::system_error&) {
            leftOver.push_back(part);
        }
    }
    body(0, begin(0), begin(1));
    for (int part : leftOver) body(part, begin(part), begin(part + 1));
    for (std::thread& t : threads) t.join();
}

int Cores() {
    static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return cores;
}

}  // namespace graphics
