#include "tests/support/stadium_play.h"

#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/stadium/stadium_decorate.h"

// ---- Level 5 ----

void StadiumPlay::pickGroundItem(int item) {
    DecorationPanel& deco = *running<Stadium_Decorate>()->decoration();
    tapNode(deco.thumbnail(deco.currentCategory(), item));
    wait(0.05);
}

void StadiumPlay::chooseGroundCategory(int category) {
    tapNode(running<Stadium_Decorate>()->decoration()->button(category));
    wait(0.7);  // the lists change places; the game listens again after 0.6 s
}

void StadiumPlay::decorateGround(const std::function<void(int items)>& look) {
    ASSERT_NE(running<Stadium_Decorate>(), nullptr);
    wait(kPanelsIn);
    for (int c = 0; c <= 7; ++c) {
        if (look) look(c);
        if (::testing::Test::HasFatalFailure() || c == 7) return;
        if (c > 0) chooseGroundCategory(c);
        pickGroundItem(groundItem(c));
        wait(0.6);  // a copy that flies in lands
    }
}
