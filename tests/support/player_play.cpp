/*
 * Plays levels 9 and 10 by sending touches and comparing the scene's own step or category with
 * what each action should lead to. The shaving is a chain: shave calls chooseCricketer,
 * shaveToLotion and then the later tools, and each part relies on the step the one before reached.
 * The dressing repeats open, pick and close for each category but the last. A fatal assertion
 * leaves only the method it stands in, so the callers test for a failure before they go on.
 */
#include "tests/support/player_play.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/globals.h"
#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "engine/ui/scroll_view.h"
#include "levels/player/dreess_up.h"
#include "levels/player/shaving_view.h"

using namespace shaving;
using eng::Vec2;

namespace {
// Maps two opposite corners to world space, so the scale and place of the parents count. The size
// is passed in because a scroll view is measured by its visible window.
eng::Rect worldRect(const eng::Node* node, eng::Size size) {
    Vec2 lo = node->convertToWorldSpace({0, 0});
    Vec2 hi = node->convertToWorldSpace({size.width, size.height});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Needs Dreess_Up to be the running layer, as the result of the cast is used directly.
DecorationPanel& clothes() {
    return *LevelPlay::running<Dreess_Up>()->decoration();
}

Step stepNow() {
    return LevelPlay::running<Shaving_View>()->step();
}
}  // namespace

// ---- Level 9 ----

void PlayerPlay::chooseCricketer(int player) {
    ASSERT_EQ(runningClass(), "Shaving_Selection");
    wait(1.1);
    // The choice opens on the first cricketer, so number 3 takes two taps; the check of
    // Which_Char_Shaving below confirms the count.
    for (int i = 1; i < player; ++i) tapAt(kChoiceNext);
    tapAt({320, 400});
    wait(0.6);
    ASSERT_EQ(runningClass(), "Shaving_View");
    ASSERT_EQ(globals().Which_Char_Shaving, player);
    wait(1.1);
}

void PlayerPlay::rubCheckpoints(int k, size_t from, size_t to) {
    down(icon(k));
    // Starting from the icon gives the lift a valid place even when the range is empty. The range
    // includes `from` and leaves out `to`.
    Vec2 last = icon(k);
    for (size_t i = from; i < to; ++i) {
        last = kCheckpoints[i] - offset(k);
        move(last);
    }
    up(last);
}

void PlayerPlay::turnToPageTwo() {
    tapAt(kPageNext);
    wait(0.6);
}

void PlayerPlay::pickHairs(int player) {
    down(icon(4));
    Vec2 last;
    for (Vec2 hair : places(player).hairs) {
        // The tool rides at its own offset from the finger, so the offset is taken off to bring
        // the tool, not the finger, onto the hair.
        last = hair - offset(4);
        move(last);
        wait(0.35);
    }
    up(last);
}

void PlayerPlay::coverCuts(int player) {
    down(icon(5));
    Vec2 last;
    for (Vec2 cut : places(player).cuts) {
        last = cut - kDragLift;
        move(last);
    }
    up(last);
}

void PlayerPlay::takeBandagesOff(int player) {
    for (Vec2 bandage : places(player).bandages) {
        tapAt(bandage);
        wait(0.6);
    }
    wait(0.6);
}

void PlayerPlay::showerMoves(int moves) {
    // The x alternates between 420 and 421, so no two moves in a row name the same point. A finger
    // must already be down on the shower.
    for (int i = 0; i < moves; ++i) move(Vec2{420.0f + static_cast<float>(i % 2), 480});
}

void PlayerPlay::dryDrops() {
    down(icon(8));
    Vec2 last;
    for (Vec2 drop : kDrops) {
        last = drop - kDragLift;
        move(last);
        if (stepNow() == Step::Looks) break;  // the towel has gone back to the panel
    }
    up(last);
}

void PlayerPlay::tapLook(int n) {
    // kLookItem is the format of a picture name and n fills in its number. If no node shows that
    // picture, tapNode reports the failure.
    char name[32];
    std::snprintf(name, sizeof name, kLookItem, n);
    tapNode(showing(name));
}

void PlayerPlay::shaveToHairs() {
    rubCheckpoints(1);
    // Each tool must advance the step before the next is picked up, so a failure points at the
    // tool that did not finish.
    ASSERT_EQ(stepNow(), Step::Foam);
    rubCheckpoints(2);
    ASSERT_EQ(stepNow(), Step::Razor);
    rubCheckpoints(3);
    ASSERT_EQ(stepNow(), Step::Hairs);
}

void PlayerPlay::shaveToLotion(int player) {
    shaveToHairs();
    if (::testing::Test::HasFatalFailure()) return;
    pickHairs(player);
    ASSERT_EQ(stepNow(), Step::Bandages);
    // The page is turned between tools 4 and 5, and the later tools are then picked up without
    // turning back.
    turnToPageTwo();
    coverCuts(player);
    ASSERT_EQ(stepNow(), Step::BandagesOff);
    takeBandagesOff(player);
    ASSERT_EQ(stepNow(), Step::Lotion);
}

void PlayerPlay::shave(int player, int look, const std::function<void(int moment)>& see) {
    // Returns false once a fatal failure is recorded, whether by the callback or earlier, so shave
    // can stop there. An empty callback is skipped.
    auto seen = [&](int moment) {
        if (see) see(moment);
        return !::testing::Test::HasFatalFailure();
    };
    chooseCricketer(player);
    if (::testing::Test::HasFatalFailure() || !seen(kShavingStarted)) return;
    shaveToLotion(player);
    if (::testing::Test::HasFatalFailure()) return;
    rubCheckpoints(6);
    // Tool 6 alone leaves the step at Lotion; it is the shower after it that brings Towel.
    ASSERT_EQ(stepNow(), Step::Lotion);
    down(icon(7));
    showerMoves(52);
    up({420, 480});
    ASSERT_EQ(stepNow(), Step::Towel);
    dryDrops();
    ASSERT_EQ(stepNow(), Step::Looks);
    if (!seen(kLooksOffered)) return;
    const eng::Node* side = showing(kSidePanel);
    ASSERT_NE(side, nullptr);
    Shaving_View* view = running<Shaving_View>();
    // Both conditions are needed: the panel must stand exactly at its place, and the gate must be
    // open or the tap on a look would be lost.
    ASSERT_TRUE(waitUntil([&] { return side->position() == kSidePanelIn && view->touchGateOpen(); }, 3.0))
        << "the side panel of looks never came in";
    tapLook(look);
}

// ---- Level 10 ----

bool PlayerPlay::wholeInColumn(const eng::Node* node) const {
    eng::ScrollView* column = clothes().column();
    eng::Rect view = worldRect(column, column->viewSize());
    eng::Rect box = node->worldBoundingBox();
    // The view is an upright rectangle, so two opposite corners inside it mean the whole box is
    // inside.
    return view.containsPoint({box.minX(), box.minY()}) && view.containsPoint({box.maxX(), box.maxY()});
}

void PlayerPlay::openCategory(int category) {
    const eng::Node* button = clothes().button(category);
    ASSERT_TRUE(wholeInColumn(button)) << "button " << category + 1 << " is out of reach";
    tapNode(button);
    wait(0.85);  // the panels swap, the game listens again after 0.8 s
    ASSERT_TRUE(running<Dreess_Up>()->itemPanelOpen());
    ASSERT_EQ(clothes().currentCategory(), category);
}

void PlayerPlay::pickCloth(int item) {
    tapNode(clothes().thumbnail(clothes().currentCategory(), item));
    wait(0.6);  // a copy flies in for 0.5 s with the game deaf
}

void PlayerPlay::closePanel() {
    tapNode(running<Dreess_Up>()->closeButton());
    wait(0.85);
}

void PlayerPlay::dress(int category, int item) {
    // Without this stop a panel that failed to open would let pickCloth tap in whichever list is
    // current.
    ASSERT_NO_FATAL_FAILURE(openCategory(category));
    pickCloth(item);
    ASSERT_EQ(clothes().chosenItem(), item);
    closePanel();
}

void PlayerPlay::dressUp(const std::function<void(int categories)>& look) {
    ASSERT_NE(running<Dreess_Up>(), nullptr);
    wait(1.1);  // the category panel has slid in
    // The last category stays out of the loop because its panel is not closed after the pick.
    // look(c) runs before category c is dressed, so it sees c finished ones, and look(last)
    // follows the loop.
    const int last = Dreess_Up::kCategories - 1;
    for (int c = 0; c < last; ++c) {
        if (look) look(c);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(dress(c, dressItem(c)));
    }
    if (look) look(last);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openCategory(last));
    tapNode(clothes().thumbnail(last, dressItem(last)));
    wait(0.55);  // the last piece has landed: the figure is dressed
}
