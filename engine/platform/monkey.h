#pragma once
// The monkey: pseudo-random player input from a seed, to shake out crashes and stalls.
//
// Events (taps, drags, the back key, going to the background and back) come a few frames apart,
// mostly inside the design rectangle and often on a visible node. A run fails on a crash, on an
// error the engine or game logs (a failed internal check), or on a frame that takes more than a
// second of wall time. The same seed replays the same run.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/platform/headless.h"

namespace eng {

struct MonkeyResult {
    bool passed = false;
    int events = 0;                   // events made (all of them when it passed)
    std::vector<std::string> scenes;  // scene classes in order of first visit
    std::string failure;              // why it failed
    uint64_t frames = 0;
    double wallSeconds = 0;
};

// Runs `events` events on an already launched front-end.
MonkeyResult runMonkey(Headless& headless, int events, uint64_t seed);
// The event in progress (1-based; 0 before the first), for a crash report.
int monkeyCurrentEvent();

}  // namespace eng
