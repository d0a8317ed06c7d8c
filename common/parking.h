#pragma once
// Parking: a scene hides an object by placing it far outside the design space, at a random point
// whose coordinates are each 9000 + (a random number mod 1000), and brings it back by placing it
// again.

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/core/random.h"

// A fresh parking place (x drawn before y, so a seed replays the same places).
inline eng::Vec2 parkedPoint() {
    float x = 9000.0f + static_cast<float>(eng::random::next() % 1000);
    float y = 9000.0f + static_cast<float>(eng::random::next() % 1000);
    return {x, y};
}

inline void park(eng::Node* node) {
    if (node) node->setPosition(parkedPoint());
}

inline bool isParked(const eng::Node* node) {
    return node && node->positionX() >= 9000 && node->positionY() >= 9000;
}
