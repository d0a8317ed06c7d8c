#pragma once
// Play in a window, defined by the back-end the program is built with, so that the run modes name
// no back-end. The desktop's, window.cpp (SDL2): the emulated device's screen scaled to fit the
// display, the left mouse button as one finger, Esc and Backspace as the back key, minimising as
// going to the background, frames every 1/60 s of real time; a frame in which nothing changed is
// neither uploaded nor presented, and a picture still being decoded is left out of the frames until
// it is in rather than waited for. F12 writes a dump and a screenshot of
// the frame into the data folder (frame-NNNNNN.json and .png), marked in the recording when there is
// one. Sound through SDL2_mixer when there is an audio device, the host on the desktop (links
// through xdg-open).

#include <cstdint>
#include <functional>

#include "engine/platform/run.h"

namespace eng {

class Recorder;

struct WindowResult {
    bool noDisplay = false;  // nothing was shown: there is no display
    bool ok = true;          // the application started and the window closed normally
    uint64_t frames = 0;
    uint64_t presented = 0;  // frames put on the screen: only those in which something changed
    double wallSeconds = 0;
};

// Runs until the window is closed or the game asks to quit. `beforeClose` runs while the last scene
// still stands (the dump on exit); its false makes the result not ok. An open `recorder` gets the
// run's starting conditions and everything the player does.
WindowResult runWindow(const RunOptions& options, ApplicationFactory factory,
                       std::function<bool()> beforeClose = {}, Recorder* recorder = nullptr);

}  // namespace eng
