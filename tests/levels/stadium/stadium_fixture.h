// The stadium levels played with the finger: the places a player touches and the moves of the
// floodlight repair and of the cleaning, for every test of the folder. The moves themselves are
// the shared play helper's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "levels/stadium/claening_view.h"
#include "levels/stadium/light_repair.h"
#include "tests/support/game_fixture.h"
#include "tests/support/stadium_play.h"

namespace stadium {

inline eng::Node* newLamp(const GameFixture& f, int i) {
    eng::Node* found = f.findNamed("new_lamp_" + std::to_string(i));
    EXPECT_NE(found, nullptr) << "new_lamp_" << i;
    return found;
}

// From the running repair scene's start: the switch on and the thunder over, the lamps wanted.
inline void untilLampsWanted(GameFixture& f) {
    StadiumPlay(f.runner()).untilLampsWanted();
}

// New lamp i from the box, in one move, over cracked lamp k.
inline void carryLamp(GameFixture& f, int i, int k) {
    StadiumPlay(f.runner()).carryLamp(i, k);
}

// Move events with the held tool over `at`, the finger wobbling by a point so each is a move.
inline void rubOver(GameFixture& f, Vec2 at, int events) {
    StadiumPlay(f.runner()).rubOver(at, events);
}
inline void cleanWith(GameFixture& f, Vec2 tool, const Vec2 (&patches)[3]) {
    StadiumPlay(f.runner()).cleanWith(tool, patches);
}
// From the running cleaning scene's start until the wiper is in.
inline void untilWater(GameFixture& f) {
    StadiumPlay(f.runner()).untilWater();
}
// ... and on until the rubbish waits.
inline void untilRubbish(GameFixture& f) {
    StadiumPlay(f.runner()).untilRubbish();
}
// Piece i from its place, in one move, into the bin.
inline void throwIntoBin(GameFixture& f, int i) {
    StadiumPlay(f.runner()).throwIntoBin(i);
}

}  // namespace stadium
