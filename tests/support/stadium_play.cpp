/*
 * Plays levels 3 to 5 by touches: the lamps, the cleaning and the ground's decoration. In the
 * first two, the until... methods bring the scene to a named step or phase and assert it, and
 * repairLights and cleanStadium go on from there unless that failed. The decoration works through
 * its categories in order.
 */
#include "tests/support/stadium_play.h"

#include <gtest/gtest.h>

#include <string>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/stadium/stadium_decorate.h"

using namespace stadium;

// ---- Level 3 ----

void StadiumPlay::untilLampsWanted() {
    Light_Repair* layer = running<Light_Repair>();
    ASSERT_NE(layer, nullptr);
    wait(1.1);
    tapAt(kSwitch);
    wait(kThunderDone);
    ASSERT_EQ(layer->step(), Light_Repair::Step::ReplaceLamps);
}

void StadiumPlay::carryLamp(int i, int k) {
    // Lamp i and place k are separate, so a test can bring a lamp to any place; fitAllLamps pairs
    // equal numbers.
    down(centre(named("new_lamp_" + std::to_string(i))));
    move(kCracked[k - 1] - kCarry);
    up(kCracked[k - 1] - kCarry);
}

void StadiumPlay::fitLamp(int i, int k) {
    carryLamp(i, k);
    wait(0.8);
}

void StadiumPlay::fitAllLamps() {
    for (int k = 1; k <= Light_Repair::kLamps; ++k) fitLamp(k, k);
}

void StadiumPlay::repairLights() {
    untilLampsWanted();
    if (::testing::Test::HasFatalFailure()) return;
    fitAllLamps();
    // The same switch that began the level is tapped again once the lamps are in.
    tapAt(kSwitch);
}

// ---- Level 4 ----

void StadiumPlay::rubOver(Vec2 at, int events) {
    // The finger swings one unit either side, so consecutive moves differ: over (100, 100) it goes
    // to (99, 50), then (101, 50). It must already be down.
    for (int n = 0; n < events; ++n) move(at - kCarry + Vec2(n % 2 ? 1.0f : -1.0f, 0));
}

void StadiumPlay::cleanWith(Vec2 tool, const Vec2 (&patches)[3]) {
    down(tool);
    // All three patches are rubbed in one hold; the finger lifts only over the last.
    for (Vec2 p : patches) rubOver(p, kEventsToClean);
    up(patches[2] - kCarry);
}

void StadiumPlay::untilWater() {
    Claening_View* layer = running<Claening_View>();
    ASSERT_NE(layer, nullptr);
    wait(1.3);
    cleanWith(kBrushIn, kDust);
    // The phase must have changed by the time the tool is lifted; the wait after it is for the
    // scene to settle.
    ASSERT_EQ(layer->phase(), Claening_View::Phase::Water);
    wait(1.1);
}

void StadiumPlay::untilRubbish() {
    untilWater();
    if (::testing::Test::HasFatalFailure()) return;
    cleanWith(kWiperIn, kWater);
    ASSERT_EQ(running<Claening_View>()->phase(), Claening_View::Phase::Rubbish);
    wait(0.6);
}

void StadiumPlay::throwIntoBin(int i) {
    down(kPieces[i - 1]);
    move(kBin - kCarry);
    up(kBin - kCarry);
}

void StadiumPlay::bin(int i) {
    throwIntoBin(i);
    wait(0.85);
}

void StadiumPlay::cleanStadium() {
    untilRubbish();
    if (::testing::Test::HasFatalFailure()) return;
    // Pieces count from 1, and each gets its pause before the next is picked up.
    for (int i = 1; i <= Claening_View::kPieces; ++i) bin(i);
}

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
    // Category 0 is already showing, so only categories 1 to 6 need their button. The round with c
    // == 7 just lets look see all seven items.
    for (int c = 0; c <= 7; ++c) {
        if (look) look(c);
        if (::testing::Test::HasFatalFailure() || c == 7) return;
        if (c > 0) chooseGroundCategory(c);
        pickGroundItem(groundItem(c));
        wait(0.6);  // a copy that flies in lands
    }
}
