// What the window's benchmarks share: timing helpers and the window started on a board as
// RunProgram starts it, shown offscreen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zenta {
class Tindex;
}

namespace zenta::bench {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start);

// The middle value (the upper one of an even count); `values` must not be empty.
double Median(std::vector<double> values);

// Every process of the machine with its parent, from /proc: the engine's processes are this
// one's descendants.
std::vector<std::pair<pid_t, pid_t>> ProcessParents();

// Runs the window's start-up on the archive it was made for and shows it; false, said on
// standard error, when it did not start or never showed.
bool StartAndShow(Tindex& window, const std::string& board);

}  // namespace zenta::bench
