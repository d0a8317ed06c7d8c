/*
 * Owns the single set of game globals, built on first use, and returns its fields to their
 * starting values.
 */
#include "app/globals.h"

GameGlobals& globals() {
    static GameGlobals instance;
    return instance;
}

void resetGlobals() {
    // Assigned field by field, since the atomic member rules out assigning a fresh struct.
    GameGlobals& g = globals();
    g.which_phase = 1;
    g.Which_Char = 1;
    g.Which_Char_Shaving = 3;
    g.isMusicOn = true;
    g.isSoundOn = true;
    g.isReviewRunning = false;
    g.isShareRunning = false;
    g.levelEntered = false;
    g.help_main = {};
    g.help_level = {};
}
