// The refreshment levels played with the finger, for every test of the folder: the places a player
// touches and the player's way through the juice scene and the tea and coffee scenes are the shared
// play helper's, which the fixture hands out.
#pragma once

#include "engine/core/geometry.h"
#include "tests/support/game_fixture.h"
#include "tests/support/refreshments_play.h"

namespace refreshments {

// Where the glass stands at each cricketer's mouth.
constexpr Vec2 kGlassAtMouth[2] = {{335, 634}, {336, 627}};

using RefreshmentsFixture = LevelFixture<RefreshmentsPlay>;

}  // namespace refreshments
