// The stadium levels played with the finger, for every test of the folder: the places a player
// touches and the moves are the shared play helper's, which the fixture hands out.
#pragma once

#include <string>

#include "engine/core/node.h"
#include "tests/support/game_fixture.h"
#include "tests/support/stadium_play.h"

namespace stadium {

class StadiumFixture : public LevelFixture<StadiumPlay> {
  public:
    eng::Node* newLamp(int i) const { return named("new_lamp_" + std::to_string(i)); }
};

}  // namespace stadium
