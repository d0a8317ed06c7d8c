// The game's state that outlives a scene: the level being played, the chosen characters, the two
// sound switches and two flags. Nothing here is saved; the saved state lives in the key-value store
// under the keys of app/saved_keys.h. The layout values computed at launch are in app/screen_fit.h
// (`layout()`).
//
// Every field is read and written on the main thread, except `isShareRunning`, which the host's
// share-done callback clears from the host's own thread.
#pragma once

#include <atomic>

#include "engine/core/node.h"

struct GameGlobals {
    int which_phase = 1;           // the number of the level being played (app/levels.h)
    int Which_Char = 1;            // the tea-or-coffee character
    int Which_Char_Shaving = 3;    // the player chosen for shaving
    bool isMusicOn = true;         // the music switch (acts through the music volume)
    bool isSoundOn = true;         // the effects switch (acts through the effects volume)
    bool isReviewRunning = false;  // the rate-us popup is up: scenes ignore touches and the back key
    std::atomic<bool> isShareRunning{false};  // a capture for sharing is under way
    bool levelEntered = false;  // a level scene was built in this launch (no interstitial before play)
    // The hint layers of the home screen and of the level list (empty once their screen is gone).
    eng::NodeHandle help_main;
    eng::NodeHandle help_level;
};

// The one instance, alive for the whole process.
GameGlobals& globals();

// Back to the values the process starts with (a new launch in tests).
void resetGlobals();
