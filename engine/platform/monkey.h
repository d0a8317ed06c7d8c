#pragma once
// The monkey: pseudo-random player input from a seed, to shake out crashes and stalls.
//
// Events (taps, drags, the back key, going to the background and back, pauses) come a few frames
// apart, mostly inside the design rectangle and often on a visible node. A fifth of all events are
// aimed drags: from a point on a visible picture to another visible picture (half of them to where
// the finger must be for a carried object, 50 points above it, to land), so drops that random
// points would never hit get made. A run fails on a crash, on an error the engine or game logs (a
// failed internal check), or on a frame that takes more than a second of the main thread's time. The same
// seed replays the same run, and every run is also written as a runner script that replays it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/headless.h"

namespace eng {

struct MonkeyOptions {
    int events = 0;
    uint64_t seed = 1;
    // A runner script run before the first event (saved keys to start from, say); part of the
    // replay script.
    std::string prelude;
    // The scene class to start from; empty: whatever runs after launch.
    std::string startClass;
};

struct MonkeyResult {
    struct Visit {
        std::string scene;
        double seconds = 0;  // simulated time the scene was running
        int firstEvent = 0;  // the event during which it was first seen (0: before the first)
    };
    bool passed = false;
    int events = 0;                   // events made (all of them when it passed)
    std::vector<std::string> scenes;  // scene classes in order of first visit
    std::vector<Visit> visits;        // the same, with their times
    std::string failure;              // why it failed
    uint64_t frames = 0;
    double wallSeconds = 0;
    double slowestFrame = 0;  // wall time of the slowest frame (a save may wait for the disk)
    // A runner script that replays the run from launch up to its end (or its failure); run it with
    // the same seed on a fresh data folder.
    std::string script;
};

// Runs the monkey on an already launched front-end.
MonkeyResult runMonkey(Headless& headless, const MonkeyOptions& options);
MonkeyResult runMonkey(Headless& headless, int events, uint64_t seed);
// The event in progress (1-based; 0 before the first), for a crash report.
int monkeyCurrentEvent();
// From a crash handler: writes the replay script of the run in progress to `fd` (only calls that
// are safe in a signal handler). False when no run is in progress.
bool writeMonkeyScriptSoFar(int fd);

}  // namespace eng
