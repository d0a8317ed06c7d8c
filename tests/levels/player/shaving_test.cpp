// Level 9 played as a player would: choosing a cricketer, then shaving him tool by tool with
// touches at design points, and looking at the scene, the saved state and the sounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/globals.h"
#include "app/screen_fit.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "host/host_interface.h"
#include "levels/player/shaving_selection.h"
#include "levels/player/shaving_tables.h"
#include "levels/player/shaving_view.h"
#include "tests/levels/player/player_fixture.h"

using namespace shaving;
using namespace player;
using eng::Vec2;

namespace {

// The level list's next-page arrow.
constexpr Vec2 kLevelListNext{567, 77};

// Copies the surface's raw bytes into a vector of its own, so a test can hold a snapshot from
// before a move and compare it with one from after. The pointer Cairo hands out would show the
// later drawing in both.
std::vector<unsigned char> pixels(const eng::RenderTarget& layer) {
    cairo_surface_t* s = layer.surface();
    // Cairo asks for a flush before its pixel memory is read directly; without it, drawing still
    // pending might be absent from the copy.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // A row takes stride bytes, which may be more than width times four because of padding. Code
    // that indexes the copy must step by the stride too. The cast comes first so the product is
    // worked out in size_t.
    size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s);
    return {data, data + bytes};
}

// The alpha of the layer's pixel at a play-layer point (the layer's points are play-layer points).
int alphaAt(const eng::RenderTarget& layer, Vec2 p) {
    // The casts drop the fraction, so a point at x 349.9 reads pixel 349. Here y counts upwards as
    // in the play layer, unlike the raw rows that pixels() returns.
    return layer.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y)).a;
}

}  // namespace

class ShavingTest : public PlayerFixture {};

// ---- The whole level, once per cricketer --------------------------------------------------------

class ShavingPlayThrough : public ShavingTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShavingPlayThrough, FinishesWithTouchesAlone) {
    const int player = GetParam();
    ASSERT_TRUE(startScene("Shaving_Selection"));
    double chosen = 0;
    // The callback serves more than one moment of the play-through. At kShavingStarted it makes
    // one check and returns; any other moment falls through to the side panel's checks, which need
    // the towel's 15 drops to be dry.
    play().shave(player, 8, [&](int moment) {
        if (moment == PlayerPlay::kShavingStarted) {
            EXPECT_EQ(globals().which_phase, kLevel);
            return;
        }
        EXPECT_EQ(view()->towelCount(), 15);
        // The side panel waits half a second, then slides in while the touch gate stays shut.
        const eng::Node* side = findPicture(kSidePanel);
        // Measured from the callback's start: at 0.45 s the panel has not moved yet, and at 0.45 +
        // 0.85 = 1.3 s it is in place and the gate has opened again.
        advance(0.45);
        EXPECT_EQ(side->position(), kSidePanelOut);
        EXPECT_FALSE(view()->touchGateOpen());
        advance(0.85);
        EXPECT_EQ(side->position(), kSidePanelIn);
        EXPECT_TRUE(view()->touchGateOpen());

        // The saved mark must still be unset here, so that the 1 read after shave() returns can
        // come from choosing the look and not from drying the last drop.
        EXPECT_EQ(store().intFor("Which_Phase_Done_10"), 0);
        // The last moment before the look is tapped, kept as the zero point for the cheer's delay.
        chosen = now();
    });
    // A failed ASSERT inside a helper or the callback leaves just that function. This check stops
    // the test itself, so the lines below don't run on a level that was not finished.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(view()->chosenLook(), 8);
    EXPECT_EQ(store().intFor("Which_Phase_Done_10"), 1);
    EXPECT_EQ(view()->background()->opacity(), kDoneMark);
    const eng::Node* overlay = findPicture(named(kLookOverlay, player, 8));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // Two waits bracket the delayed ending: after 0.9 s there is no cheer and no panel, and 0.2 s
    // later both have come. The exact delay is then checked from the cheer's recorded start time.
    advance(0.9);
    EXPECT_EQ(effectCount("cheer.mp3"), 0);
    EXPECT_FALSE(view()->settingPanel()->isOpen());
    advance(0.2);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    const std::optional<double> cheer = startOf("cheer.mp3", chosen);
    ASSERT_TRUE(cheer.has_value());
    EXPECT_NEAR(*cheer - chosen, kPanelDelay, 0.05);
    EXPECT_TRUE(view()->settingPanel()->isOpen());
}

INSTANTIATE_TEST_SUITE_P(EachCricketer, ShavingPlayThrough, ::testing::Values(1, 2, 3));

// ---- The choice ---------------------------------------------------------------------------------

TEST_F(ShavingTest, ChoicePagesThroughThreeCricketersWithinBounds) {
    startChoice();
    auto* choice = sceneLayer<Shaving_Selection>();
    ASSERT_NE(choice, nullptr);
    // Only the current cricketer stands on the scene; the page buttons show where paging can go.
    auto expectShown = [&](int index, int next, int previous) {
        // Cricketers who are not shown are parked, not removed, so findPicture must find every one
        // of them whatever the index is.
        for (int n = 1; n <= kCricketers; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, kChoiceCricketer, n);
            const eng::Node* c = findPicture(name);
            ASSERT_NE(c, nullptr) << name;
            if (n == index)
                EXPECT_EQ(c->position(), kCricketerPlace) << name;
            else
                EXPECT_TRUE(isParked(c)) << name;
        }
        EXPECT_EQ(choice->index(), index);
        EXPECT_EQ(findPicture(kNextPicture)->opacity(), next);
        EXPECT_EQ(findPicture(kPreviousPicture)->opacity(), previous);
    };
    expectShown(1, kEnabled, kDisabled);
    // The scene class is checked after this tap because a tap elsewhere on the scene chooses the
    // cricketer. A disabled button must not let its tap end up doing that.
    tapAt(kChoicePrevious);  // disabled on the first cricketer
    expectShown(1, kEnabled, kDisabled);
    EXPECT_EQ(sceneClass(), "Shaving_Selection");
    tapAt(kChoiceNext);
    expectShown(2, kEnabled, kEnabled);
    tapAt(kChoiceNext);
    expectShown(3, kDisabled, kEnabled);
    tapAt(kChoiceNext);  // disabled on the third
    expectShown(3, kDisabled, kEnabled);
    tapAt(kChoicePrevious);
    expectShown(2, kEnabled, kEnabled);
    // Five taps were made and two of them hit a disabled button, so three sounds are right: a
    // disabled button is silent as well as without effect.
    EXPECT_EQ(effectCount("tap button.mp3"), 3);
}

// The choice has no play layer: the hint layer and the cricketers stand on the scene layer.
TEST_F(ShavingTest, ChoiceKeepsEverythingOnTheSceneLayer) {
    startChoice();
    auto* choice = sceneLayer<Shaving_Selection>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->childByTag(6470), nullptr);
    int hints = 0;
    // The cast picks out the hint layers among the scene layer's children. The count after the
    // loop matters, since with no such child the check inside would not run at all.
    for (const auto& child : choice->children()) {
        if (dynamic_cast<const helper_class*>(child.get()) == nullptr) continue;
        ++hints;
        EXPECT_EQ(child->localZOrder(), 101);
    }
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(findPicture("SC_Char_1.png")->parent(), choice);
}

TEST_F(ShavingTest, TouchesDuringTheFirstSecondAreIgnored) {
    ASSERT_TRUE(startScene("Shaving_Selection"));
    advance(0.5);
    tapAt({320, 400});
    // This wait shows that the early tap was dropped and not merely put off: 0.6 s is enough for
    // an accepted tap to open the shaving scene, as the second tap below proves.
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Shaving_Selection");
    advance(0.1);
    tapAt({320, 400});
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Shaving_View");
    // The same lock is then tried in the shaving scene. Tool 1 is the one tool enabled at the
    // start, so an empty hand here comes from the lock and not from a disabled icon.
    advance(0.5);
    down(PlayerPlay::icon(1));
    EXPECT_EQ(view()->heldTool(), 0);
    up(PlayerPlay::icon(1));
}

TEST_F(ShavingTest, LevelListOpensTheChoice) {
    // The saved state is put in place before the launch, so the game finds it when it starts up.
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt("Which_Phase_Done_9", 1);
    });
    launchToLevelList();
    // Level 9 is on the third page.
    for (int page = 1; page < 3; ++page) {
        // Two taps lead from page one to page three, with 0.4 s after each for the page to turn
        // before the next tap.
        tapAt(kLevelListNext);
        advance(0.4);
    }
    // The level's place is looked up on screen and not written down here. The optional is empty if
    // the picture is not in view, which fails the test before its value is used.
    std::optional<Vec2> level = runner().pictureCentre("Level_Main_9.png");
    ASSERT_TRUE(level.has_value()) << "level 9 is not on screen";
    tapAt(*level);
    advance(1.1);
    EXPECT_EQ(sceneClass(), "Shaving_Selection");
    EXPECT_EQ(globals().which_phase, kLevel);
}

// ---- Rubbing ------------------------------------------------------------------------------------

TEST_F(ShavingTest, MovesOfTwoPointsOrLessRubNothing) {
    startShaving(1);
    const eng::RenderTarget& layer = *view()->erasableLayer();
    down(PlayerPlay::icon(1));
    const Vec2 a{250, 400};
    move(a);
    const Vec2 probeAt = view()->probe()->position();
    // The snapshot comes after the first move, because that move brings the tool over from its
    // icon and may rub on the way. From here on, a change in the bytes can come just from the
    // small moves.
    const std::vector<unsigned char> before = pixels(layer);
    // The first shift is about 1.8 points long, although neither it nor the second exceeds 2 along
    // an axis; the second is exactly 2, the limit itself. Going back to the start after each keeps
    // the steps from adding up to a longer move.
    for (Vec2 shift : {Vec2{1.5f, 1.0f}, Vec2{2.0f, 0.0f}}) {
        move(a + shift);
        move(a);
    }
    EXPECT_EQ(view()->probe()->position(), probeAt);
    EXPECT_TRUE(pixels(layer) == before);
    // Three points is past the limit, so the probe must follow. This shows that the tool was in
    // working order and that the stillness above came from the limit.
    move(a + Vec2{3, 0});
    EXPECT_NE(view()->probe()->position(), probeAt);
    up(a);
}

TEST_F(ShavingTest, RubbingClearsTheLayerWhereTheStampsWentOnly) {
    startShaving(1);
    const eng::RenderTarget& layer = *view()->erasableLayer();
    const Vec2 a{290, 400}, b{350, 400};
    // The tool works at an offset from the finger, so the stroke on the layer runs from sa to sb
    // while the finger goes from a to b. Points on the layer are compared with sa and sb, finger
    // moves are made with a and b.
    const Vec2 sa = a + PlayerPlay::offset(1), sb = b + PlayerPlay::offset(1);
    // Without an opaque start, the zero alpha expected below would prove nothing about rubbing.
    ASSERT_EQ(alphaAt(layer, (sa + sb) / 2), 255) << "the beard lies under the stroke";
    down(PlayerPlay::icon(1));
    move(a);  // the first segment of a touch runs from the origin
    const std::vector<unsigned char> before = pixels(layer);
    move(b);
    // The stroke is 60 points long and is sampled every 5, so a gap between neighbouring stamps of
    // that size or more would show up as alpha left on the line.
    for (float x = sa.x; x < sb.x; x += 5) EXPECT_EQ(alphaAt(layer, {x, sa.y}), 0) << x;
    // Farther than a stamp's reach from the stroke, nothing changed.
    const std::vector<unsigned char> after = pixels(layer);
    const int stride = cairo_image_surface_get_stride(layer.surface());
    const int height = layer.pixelHeight();
    int changedFar = 0;
    // Looks at every third pixel in both directions, which is one in nine of the layer.
    for (int y = 0; y < height; y += 3) {
        for (int x = 0; x < layer.pixelWidth(); x += 3) {
            const float py = static_cast<float>(y);
            // Horizontal distance to the stroke: zero between its ends, otherwise the way to the
            // nearer end. Together with the vertical part it gives the distance to the whole
            // segment. A pixel 30 left of sa and 30 above it is 42.4 away and is checked; one 30
            // left and 20 above is 36.1 away and is skipped.
            const float dx = x < sa.x ? sa.x - x : (x > sb.x ? x - sb.x : 0);
            if (std::hypot(dx, py - sa.y) < 40) continue;
            // Rows run top-down in the surface.
            const size_t at = static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 4;
            // Compares the pixel's four bytes together, so a change of colour counts as well as a
            // change of alpha.
            if (std::memcmp(&before[at], &after[at], 4) != 0) ++changedFar;
        }
    }
    EXPECT_EQ(changedFar, 0);
    up(b);
}

// A fast first move onto the face rubs only along the way the tool went from where the touch
// began: no stripe from the corner of the screen through the foam.
TEST_F(ShavingTest, TheFirstStrokeOfATouchStartsWhereTheTouchBegan) {
    startShaving(1);
    // The first tool's step is finished so that tool 2 can be picked up and the foam is what lies
    // on the layer.
    play().rubCheckpoints(1);
    ASSERT_EQ(step(), Step::Foam);
    const eng::RenderTarget& layer = *view()->erasableLayer();
    const Vec2 target{330, 420};
    // All three are places of the tool and not of the finger: where it is when picked up at its
    // icon, where the move takes it, and where it would be with the finger at the origin.
    const Vec2 from = PlayerPlay::icon(2) + PlayerPlay::offset(2), to = target + PlayerPlay::offset(2),
               corner = PlayerPlay::offset(2);
    // Projects p onto the line through a and b; t is how far along it falls, clamped so that
    // points past an end are measured to that end. For a (0,0), b (10,0) and p (13,4), t is 1.3,
    // clamped to 1, and the distance from (10,0) is 5. The two ends must differ, or the division
    // is by zero.
    auto distanceToSegment = [](Vec2 p, Vec2 a, Vec2 b) {
        const Vec2 ab = b - a;
        float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / (ab.x * ab.x + ab.y * ab.y);
        t = std::clamp(t, 0.0f, 1.0f);
        return p.distance(a + ab * t);
    };
    // Points of the foam on the line from the corner, well away from the tool's real way.
    std::vector<Vec2> witnesses;
    // Walks the line from the corner in steps of a hundredth and keeps the points that are still
    // opaque and more than 50 from the true stroke. Points close to the target drop out here,
    // since both lines end there.
    for (float t = 0; t <= 1; t += 0.01f) {
        const Vec2 p = corner + (to - corner) * t;
        if (distanceToSegment(p, from, to) > 50 && alphaAt(layer, p) == 255) witnesses.push_back(p);
    }
    // With no witnesses the loop after the move would check nothing and the test would pass for no
    // reason.
    ASSERT_FALSE(witnesses.empty()) << "the foam must lie across the line from the corner";
    down(PlayerPlay::icon(2));
    move(target);
    EXPECT_EQ(alphaAt(layer, (from + to) / 2), 0) << "the way the tool went is rubbed";
    for (Vec2 p : witnesses) EXPECT_EQ(alphaAt(layer, p), 255) << p.x << "," << p.y;
    up(target);
}

// A second finger neither takes the tool from the first nor makes it drop it.
TEST_F(ShavingTest, ASecondFingerLeavesTheToolInTheFirstFingersHand) {
    startShaving(1);
    down(PlayerPlay::icon(1));
    ASSERT_EQ(view()->heldTool(), 1);
    // The first touch has not been lifted, so this is a second one. Its lift on the next line must
    // not count as the release of the tool, which comes with the up at {300, 400}.
    down({600, 1000});
    up({600, 1000});
    EXPECT_EQ(view()->heldTool(), 1);
    move({300, 400});
    EXPECT_EQ(view()->heldTool(), 1);
    up({300, 400});
    EXPECT_EQ(view()->heldTool(), 0);
}

// Each stamp clears the brush's picture at the brush's scale: a short move to the right clears a
// crescent as tall as the brush's box.
TEST_F(ShavingTest, AStampIsTheBrushAtItsScale) {
    startShaving(1);
    const eng::RenderTarget& layer = *view()->erasableLayer();
    const Vec2 a{320, 390};  // the stamps land on the middle of the beard
    down(PlayerPlay::icon(1));
    move(a);
    // Taken after the long first move, so the difference to the next snapshot is what the 3-point
    // step added. Three points is just over the two that a rubbing tool ignores.
    const std::vector<unsigned char> before = pixels(layer);
    move(a + Vec2{3, 0});
    const std::vector<unsigned char> after = pixels(layer);
    const int stride = cairo_image_surface_get_stride(layer.surface());
    // Starting values that lose to any changed row. If nothing changed, the height below comes to
    // -1 - 1136 + 1 = -1136 on a layer of 1136 rows, which fails the comparison as it should.
    int low = layer.pixelHeight(), high = -1;
    for (int y = 0; y < layer.pixelHeight(); ++y) {
        for (int x = 0; x < layer.pixelWidth(); ++x) {
            // Rows run top-down here and are not turned over, because just the number of rows
            // between the first and last change is wanted, not where they are.
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
            if (std::memcmp(&before[at], &after[at], 4) == 0) continue;
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    // The checkpoints use the same picture as the brush, so findPicture may return any of them:
    // the content size is taken before scaling and is the same. The brush's own scale is then
    // applied by hand.
    const float brush = findPicture(kDot)->contentSize().height * kBrushScale;
    EXPECT_NEAR(high - low + 1, brush, 3);
    up(a);
}

// Probe places that each meet exactly one checkpoint not yet wiped, with a margin for the probe
// stopping short of the finger by up to a point.
class CheckpointWalk {
  public:
    // Keeps a reference, so the view must outlive the walk. The test uses the walk as a temporary
    // and keeps just the list of points it returns.
    CheckpointWalk(const Shaving_View& view) : view_(view) {}

    // Takes the checkpoints in turn and looks for a probe place that meets this one and no other
    // that is still unwiped. A place may touch checkpoints dealt with earlier, so the points are
    // good only when visited in the order returned. A checkpoint with no such place is left out
    // and stays unwiped, so later places must avoid it and the list can be shorter than the table.
    std::vector<Vec2> singles() const {
        // The probe's size at tool 1's scale. The content size alone would be the unscaled
        // picture.
        const eng::Size probe = view_.probe()->contentSize() * kToolTable[0].probeScale;
        std::vector<bool> wiped(kCheckpoints.size(), false);
        std::vector<Vec2> out;
        for (size_t i = 0; i < kCheckpoints.size(); ++i) {
            // Tries offsets from -16 to 16 in steps of 2 on both axes, 17 by 17 places around the
            // checkpoint, and takes the first that fits.
            for (float dy = -16; dy <= 16; dy += 2) {
                for (float dx = -16; dx <= 16; dx += 2) {
                    Vec2 p = kCheckpoints[i] + Vec2{dx, dy};
                    if (!meetsOnly(p, probe, i, wiped)) continue;
                    wiped[i] = true;
                    out.push_back(p);
                    // Ends both loops at once: after their steps dx and dy are 102, beyond the
                    // limit of 16. A plain break would leave just the inner loop and could add a
                    // second place for the same checkpoint.
                    dx = dy = 100;
                }
            }
        }
        return out;
    }

  private:
    // True if the probe at p clearly overlaps checkpoint i and clearly misses the others not yet
    // wiped. An overlap or a miss by too little counts as neither and rejects the place.
    bool meetsOnly(Vec2 p, eng::Size probe, size_t i, const std::vector<bool>& wiped) const {
        for (size_t j = 0; j < kCheckpoints.size(); ++j) {
            if (wiped[j]) continue;
            eng::Rect c = view_.checkpoints()[j]->boundingBox();
            // Two boxes overlap when their centres are closer than half the sum of their sizes on
            // both axes; mx and my are those half sums.
            float mx = (probe.width + c.size.width) / 2, my = (probe.height + c.size.height) / 2;
            float ax = std::fabs(p.x - c.midX()), ay = std::fabs(p.y - c.midY());
            // The margin is 2 points each way. With mx and my at 20, centres up to 18 apart on
            // both axes are inside, more than 22 apart on one axis is outside, and 19 is neither.
            bool inside = ax <= mx - 2 && ay <= my - 2;
            bool outside = ax > mx + 2 || ay > my + 2;
            if (j == i ? !inside : !outside) return false;
        }
        return true;
    }

    const Shaving_View& view_;
};

TEST_F(ShavingTest, TwentyThreeCheckpointsEndAStepAndAllCountAgainForTheNextTool) {
    startShaving(1);
    const std::vector<Vec2> walk = CheckpointWalk(*view()).singles();
    // The test needs 23 places that add exactly one each. With fewer, walk[22] below would read
    // past the end.
    ASSERT_GE(walk.size(), 23u);
    down(PlayerPlay::icon(1));
    // The walk holds probe places, so the tool's offset is taken off to get the finger's. Only the
    // end of a move is tested against the checkpoints, so passing over others on the way from one
    // place to the next does not upset the count.
    for (size_t n = 0; n < 22; ++n) move(walk[n] - PlayerPlay::offset(1));
    EXPECT_EQ(view()->checkpointCount(), 22);
    EXPECT_EQ(step(), Step::Trim);
    // The 23rd checkpoint ends the step within this very move: the count starts again, the tool
    // leaves the hand though the finger is still down, and the checkpoints return to full opacity.
    move(walk[22] - PlayerPlay::offset(1));
    EXPECT_EQ(step(), Step::Foam);
    EXPECT_EQ(view()->checkpointCount(), 0);
    EXPECT_EQ(view()->heldTool(), 0);
    for (const auto* c : view()->checkpoints()) EXPECT_EQ(c->opacity(), 255);
    up(walk[22] - PlayerPlay::offset(1));

    // The next tool needs 23 again, and finds every checkpoint ready to count.
    down(PlayerPlay::icon(2));
    // The same walk serves tool 2; just the offset from finger to probe changes. Reaching 22 again
    // shows that none of the checkpoints stayed counted from the step before.
    for (size_t n = 0; n < 22; ++n) move(walk[n] - PlayerPlay::offset(2));
    EXPECT_EQ(view()->checkpointCount(), 22);
    move(walk[22] - PlayerPlay::offset(2));
    EXPECT_EQ(step(), Step::Razor);
    up(walk[22] - PlayerPlay::offset(2));
}

TEST_F(ShavingTest, ReleasingAToolKeepsItsProgress) {
    startShaving(2);
    // The last two numbers pick a part of the checkpoint table, from the first index up to but not
    // including the second: 0 to 11 here, and the remaining 13 in the second call.
    play().rubCheckpoints(1, 0, 12);
    const int wiped = view()->checkpointCount();
    // Not compared with 12, because the probe can meet neighbouring checkpoints as well.
    EXPECT_GT(wiped, 0);
    EXPECT_EQ(view()->heldTool(), 0);
    // The tool has two pictures that take turns: on release the one in the hand is parked and the
    // one on the panel shows again.
    EXPECT_TRUE(isParked(findPicture("Shaving_Use_Obj_1.png")));
    EXPECT_TRUE(findPicture("Shaving_Panel_Obj_1.png")->isVisible());
    EXPECT_EQ(step(), Step::Trim);
    // The rest of the face alone is not enough for 23: the first part still counts.
    play().rubCheckpoints(1, 12, kCheckpoints.size());
    EXPECT_EQ(step(), Step::Foam);
}

TEST_F(ShavingTest, ReleasingAToolStopsItsSounds) {
    startShaving(1);
    down(PlayerPlay::icon(1));
    move({300, 400});
    move({320, 420});
    // Two moves give one sound, as the second falls within the tool's sound gap. The count also
    // makes sure that the loop below has an effect to look at.
    ASSERT_EQ(effectCount("Beardtool1.mp3"), 1);
    up({320, 420});
    for (const auto& e : audio().effects()) {
        if (e.file == "Beardtool1.mp3") {
            EXPECT_TRUE(e.stopped.has_value());
        }
    }
}

TEST_F(ShavingTest, DisabledToolsCannotBePickedUp) {
    startShaving(1);
    down(PlayerPlay::icon(2));
    EXPECT_EQ(view()->heldTool(), 0);
    up(PlayerPlay::icon(2));
    // Icons of the hidden page have no size.
    down(PlayerPlay::icon(6));
    EXPECT_EQ(view()->heldTool(), 0);
    up(PlayerPlay::icon(6));
}

// ---- Hairs and bandages -------------------------------------------------------------------------

TEST_F(ShavingTest, AtMostOneHairIsTakenPerGap) {
    startShaving(3);
    play().shaveToHairs();
    ASSERT_EQ(step(), Step::Hairs);
    const auto& hairs = PlayerPlay::places(3).hairs;
    down(PlayerPlay::icon(4));
    // The sprite is fetched once and kept, because sprites() searches by the picture shown now and
    // the tweezers change theirs when they close on a hair.
    const eng::Sprite* tweezers = sprites(named(kToolInHand, 4)).front();
    move(hairs[0] - PlayerPlay::offset(4));
    EXPECT_EQ(tweezers->pictureName(), kTweezersShut);
    move(hairs[1] - PlayerPlay::offset(4));  // within 0.3 s of the first
    const eng::Node* first = findPicture("SV_Char_Hair_1.png");
    const eng::Node* second = findPicture("SV_Char_Hair_2.png");
    // A taken hair is marked by an opacity of 254, one still on the face has 255. The second hair
    // keeps 255 although the probe is right on it, because the tweezers are still shut.
    EXPECT_EQ(first->opacity(), 254);
    EXPECT_EQ(second->opacity(), 255);
    advance(0.3);
    EXPECT_EQ(tweezers->pictureName(), kTweezersOpen);
    // One point is enough for the tweezers to take the hair; the limit of two points that holds
    // for rubbing does not apply to them.
    move(hairs[1] - PlayerPlay::offset(4) + Vec2{1, 0});
    EXPECT_EQ(second->opacity(), 254);
    advance(0.3);
    move(hairs[2] - PlayerPlay::offset(4));
    // The third hair is already taken here, but the change of step waits until the tweezers open
    // again 0.3 s later.
    EXPECT_EQ(step(), Step::Hairs) << "the step ends only after the gap";
    advance(0.3);
    EXPECT_EQ(step(), Step::Bandages);
    up(hairs[2] - PlayerPlay::offset(4));
    // A taken hair falls off the face in a second.
    advance(0.1);
    // The first hair was taken 0.3 + 0.3 + 0.3 + 0.1 = 1.0 s ago, the full length of its fall. It
    // drops straight down, so x is unchanged.
    EXPECT_EQ(first->position(), (Vec2{hairs[0].x, kHairFallY}));
}

TEST_F(ShavingTest, ABandageLandsWithinTwentyPointsOfACut) {
    startShaving(1);
    play().shaveToHairs();
    play().pickHairs(1);
    ASSERT_EQ(step(), Step::Bandages);
    down(PlayerPlay::icon(5));  // its page is not shown yet: the icon has no size
    EXPECT_EQ(view()->heldTool(), 0);
    up(PlayerPlay::icon(5));
    play().turnToPageTwo();
    const auto& cuts = PlayerPlay::places(1).cuts;
    // Looked up by the picture the bandages share, so this is the one that belongs to the first
    // cut, the cut tried below.
    const eng::Node* bandage = findPicture("SV_Bandage_ani_1.png");  // the first one added
    ASSERT_NE(bandage, nullptr);
    down(PlayerPlay::icon(5));
    // The dragged bandage hangs at kDragLift from the finger, so the lift is taken off to bring
    // the bandage, not the finger, to the chosen place. This move is 23 off to the side and the
    // next 23 off below; both are too far.
    move(cuts[0] + Vec2{23, 0} - kDragLift);
    move(cuts[0] + Vec2{0, -23} - kDragLift);
    EXPECT_FALSE(bandage->isVisible());
    // The distance to the cut is about 25.5, yet the bandage lands: the twenty points hold for x
    // and y separately, so the reach is a square and not a circle.
    move(cuts[0] + Vec2{18, -18} - kDragLift);
    EXPECT_TRUE(bandage->isVisible());
    // One of three cuts is covered, so the step goes on.
    EXPECT_EQ(step(), Step::Bandages);
    up(cuts[0]);
}

// ---- Shower and looks ---------------------------------------------------------------------------

TEST_F(ShavingTest, TheShowerEndsOnTheFiftySecondMoveOverTheFace) {
    startShaving(1);
    play().shaveToLotion(1);
    play().rubCheckpoints(6);
    ASSERT_EQ(step(), Step::Lotion);
    down(PlayerPlay::icon(7));
    move({600, 1000});  // the spray misses the face
    // 51 moves over the face leave the step open and the tool in the hand; one more makes 52 and
    // ends it. The miss above must not count, or the step would end one move early.
    play().showerMoves(51);
    EXPECT_EQ(step(), Step::Lotion);
    EXPECT_EQ(view()->heldTool(), 7);
    play().showerMoves(1);
    EXPECT_EQ(step(), Step::Towel);
    EXPECT_EQ(view()->heldTool(), 0);
    up({420, 480});
}

TEST_F(ShavingTest, OnlyTheFirstLookCompletesTheLevel) {
    startShaving(1);
    play().shaveToLotion(1);
    play().rubCheckpoints(6);
    down(PlayerPlay::icon(7));
    play().showerMoves(52);
    up({420, 480});
    play().dryDrops();
    ASSERT_EQ(step(), Step::Looks);
    // The looks panel comes in behind a shut gate for about 1.25 s after the last drop; a look
    // tapped sooner would be ignored.
    advance(1.3);
    play().tapLook(7);
    EXPECT_EQ(store().intFor("Which_Phase_Done_10"), 1);
    // Time for the first look's cheer to play, so that a second one caused by the next look would
    // show up in the count at the end.
    advance(1.5);
    play().tapLook(6);
    // A later choice still changes the look; what it must not do is finish the level again.
    // Another 1.5 s after it, the cheer has still been heard once.
    EXPECT_EQ(view()->chosenLook(), 6);
    EXPECT_NE(findPicture("SV_Use_1_6.png"), nullptr);
    advance(1.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

TEST_F(ShavingTest, BackKeyLeavesForTheLoadingScreenFromBothScenes) {
    for (const char* scene : {"Shaving_Selection", "Shaving_View"}) {
        ASSERT_TRUE(startScene(scene));
        // Waits out the first second, in which a scene does not answer yet. Each round starts its
        // own scene, so the second does not depend on where the first one ended.
        advance(1.1);
        back();
        advance(0.1);
        EXPECT_EQ(sceneClass(), "Loading_Screen") << scene;
    }
}

// ---- The set-up, once per cricketer -------------------------------------------------------------

class ShavingSetUp : public ShavingTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShavingSetUp, BuildsTheFaceAndThePanelForTheChosenCricketer) {
    const int player = GetParam();
    startShaving(player);
    const PlayerPlaces& at = PlayerPlay::places(player);
    // Expects the picture exactly once and returns its sprite, or null if there is none. It uses
    // EXPECT because ASSERT returns without a value and so cannot stand in a lambda that returns
    // one; callers check for null.
    auto one = [&](const std::string& picture) -> const eng::Sprite* {
        auto found = sprites(picture);
        EXPECT_EQ(found.size(), 1u) << picture;
        return found.empty() ? nullptr : found.front();
    };
    // Returns nothing, so ASSERT is allowed here. It leaves just this lambda, which keeps the
    // lines below it from following a null pointer, while the rest of the test goes on.
    auto expectAt = [](const eng::Node* n, Vec2 place, int z, bool visible, const std::string& what) {
        ASSERT_NE(n, nullptr) << what;
        EXPECT_EQ(n->position(), place) << what;
        EXPECT_EQ(n->localZOrder(), z) << what;
        EXPECT_EQ(n->isVisible(), visible) << what;
    };

    expectAt(one(named(kCricketer, player)), kFace, 0, true, "cricketer");
    expectAt(one(named(kLookOverlay, player, 1)), kFace, kZOverlay, false, "look overlay");
    // Layer picture 1 now lives only in the erasable layer; 3 waits below it; 2 and 4 come later.
    for (int k = 1; k <= 4; ++k) {
        const eng::Sprite* picture = one(named(kLayerPicture, player, k));
        ASSERT_NE(picture, nullptr);
        if (k == 3)
            EXPECT_EQ(picture->position(), kFace);
        else
            EXPECT_TRUE(isParked(picture)) << "layer picture " << k;
    }
    // sprites() sorts by arrival, so index k in each list is the k-th one added and can be held
    // against the k-th place in the table.
    const auto cuts = sprites(kCut), bandages = sprites(kBandage);
    ASSERT_EQ(cuts.size(), 3u);
    ASSERT_EQ(bandages.size(), 3u);
    uint64_t before = 0;
    for (int k = 0; k < 3; ++k) {
        const eng::Sprite* hair = one(named(kHair, k + 1));
        expectAt(cuts[k], at.cuts[k], 0, true, "cut");
        expectAt(bandages[k], at.bandages[k], 0, false, "bandage");
        expectAt(hair, at.hairs[k], 0, true, "hair");
        // Added cut, bandage, hair for each k in turn.
        EXPECT_LT(before, cuts[k]->arrival());
        EXPECT_LT(cuts[k]->arrival(), bandages[k]->arrival());
        EXPECT_LT(bandages[k]->arrival(), hair->arrival());
        before = hair->arrival();
    }

    // The dots: 25 checkpoints and the brush far above the screen.
    const auto dots = sprites(kDot);
    ASSERT_EQ(dots.size(), kCheckpoints.size() + 1);
    for (size_t i = 0; i < kCheckpoints.size(); ++i) {
        expectAt(dots[i], kCheckpoints[i], 0, false, "checkpoint");
        EXPECT_FLOAT_EQ(dots[i]->scaleX(), kCheckpointScale);
        EXPECT_FLOAT_EQ(dots[i]->globalZOrder(), kGlobalZCheckpoint);
        EXPECT_EQ(dots[i]->opacity(), 255);
    }
    expectAt(dots.back(), kBrushPlace, kZBrush, true, "brush");
    EXPECT_FLOAT_EQ(dots.back()->scaleX(), kBrushScale);

    const auto drops = sprites(kDrop);
    ASSERT_EQ(drops.size(), kDrops.size());
    for (size_t i = 0; i < kDrops.size(); ++i) {
        expectAt(drops[i], kDrops[i], kZDrop, false, "drop");
        EXPECT_EQ(drops[i]->numberOfRunningActions(), 1) << "wobbling";
    }

    expectAt(one(kToolPanel), kFace, kZPanel, true, "tool panel");
    for (int k = 1; k <= kTools; ++k) {
        // Tool 5 is the exception: its icon has a picture name of its own and does not follow the
        // numbered pattern.
        const eng::Sprite* i = one(k == 5 ? std::string(kBandageIcon) : named(kToolIcon, k));
        expectAt(i, PlayerPlay::icon(k), kZPanel, true, "icon");
        EXPECT_EQ(i->opacity(), k == 1 ? kEnabled : kDisabled) << k;
        // Icons of the page not shown stay in place but are scaled to zero, which leaves them no
        // area to be touched. That is how a tool on the hidden page is kept from being picked up.
        EXPECT_FLOAT_EQ(i->scaleX(), k <= kToolsPerPage ? 1.0f : 0.0f) << k;
        const eng::Sprite* inHand = one(named(kToolInHand, k));
        ASSERT_NE(inHand, nullptr);
        EXPECT_TRUE(isParked(inHand)) << k;
        EXPECT_EQ(inHand->localZOrder(), kZInHand) << k;
    }
    // The button and the probe show the same picture, so arrival order tells them apart: the
    // button is added first, the probe second.
    const auto nexts = sprites(kNextPicture);
    ASSERT_EQ(nexts.size(), 2u);  // the page button and the probe
    expectAt(nexts[0], kPageNext, kZPanel, true, "next page");
    EXPECT_FLOAT_EQ(nexts[0]->scaleX(), kPageButtonScale);
    EXPECT_EQ(nexts[0]->opacity(), kEnabled);
    const eng::Sprite* previous = one(kPreviousPicture);
    expectAt(previous, kPagePrevious, kZPanel, true, "previous page");
    EXPECT_FLOAT_EQ(previous->scaleX(), kPageButtonScale);
    EXPECT_EQ(previous->opacity(), kDisabled);
    const eng::Sprite* probe = nexts[1];
    EXPECT_TRUE(isParked(probe));
    EXPECT_FALSE(probe->isVisible());
    EXPECT_FLOAT_EQ(probe->scaleX(), kProbeScale);
    EXPECT_FLOAT_EQ(probe->globalZOrder(), kGlobalZProbe);

    int sprays = 0, hints = 0;
    for (const auto& child : view()->playLayer()->children()) {
        if (dynamic_cast<const eng::ParticleSystem*>(child.get())) {
            ++sprays;
            EXPECT_TRUE(isParked(child.get()));
            EXPECT_EQ(child->localZOrder(), kZSpray);
        }
        if (dynamic_cast<const helper_class*>(child.get())) {
            ++hints;
            EXPECT_EQ(child->localZOrder(), kZHints);
        }
    }
    EXPECT_EQ(sprays, 1);
    EXPECT_EQ(hints, 4) << "one for particles, three for the glows";

    const eng::RenderTarget* layer = view()->erasableLayer();
    EXPECT_EQ(layer->pixelWidth(), 640);
    EXPECT_EQ(layer->pixelHeight(), 1136);
    // Half of 640 by 1136: centred here, the layer has its bottom-left corner on the play layer's
    // origin, so a pixel and a play-layer point have the same numbers.
    EXPECT_EQ(layer->position(), (Vec2{320, 568}));
    EXPECT_EQ(layer->localZOrder(), kZErasable);

    const eng::Sprite* side = one(kSidePanel);
    expectAt(side, kSidePanelOut, kZSidePanel, true, "side panel");
    // The look list: lowest item first, showing its top.
    const eng::ScrollView* list = nullptr;
    for (const auto& child : side->children())
        if (auto* l = dynamic_cast<const eng::ScrollView*>(child.get())) list = l;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->position(), kLookListPlace);
    EXPECT_EQ(list->viewSize(), (eng::Size{kLookViewWidth, kLookViewHeight}));
    // Builds the list up from the bottom: an item's centre lies half its height above what is
    // stacked so far. With two items 100 high and a gap of 10, the centres are at 50 and 160 and
    // the total is 220, as the gap after the last item counts too.
    float stacked = 0;
    for (int n = 1; n <= kLooks; ++n) {
        const eng::Node* item = findPicture(named(kLookItem, n));
        ASSERT_NE(item, nullptr);
        const float h = item->contentSize().height;
        EXPECT_EQ(item->position(), (Vec2{kLookX, stacked + h / 2})) << n;
        stacked += h + kLookGap;
    }
    EXPECT_EQ(list->containerSize().height, stacked);
    // The list opens at its upper end. For a view 500 high and a stack of 800, the content is
    // moved down by 300, which brings its top level with the top of the view.
    EXPECT_EQ(list->contentOffset(), (Vec2{0, kLookViewHeight - stacked}));
}

INSTANTIATE_TEST_SUITE_P(EachCricketer, ShavingSetUp, ::testing::Values(1, 2, 3));

// ---- Sounds and timings -------------------------------------------------------------------------

// Picks a tool up, moves it away from its work and checks its sound against its gap.
class ShavingSounds : public ShavingTest {
  protected:
    // The tool is moved where it has nothing to do, so that its sound is heard without the step
    // moving on. The caller must pick such a place, and the step check near the end depends on it.
    void expectToolSound(int k, Vec2 away) {
        const Tool& tool = kToolTable[static_cast<size_t>(k - 1)];
        advance(2.1);  // past the gap of the tool before
        const double t0 = now();
        down(PlayerPlay::icon(k));
        ASSERT_EQ(view()->heldTool(), k);
        move(away);
        move(away + Vec2{5, 0});  // within the gap: silent
        EXPECT_EQ(effectCount(tool.sound, t0), 1) << tool.sound;
        // Steps to either side of the gap: for a gap of 1 s, the move at 0.9 s must stay silent
        // and the one at 1.05 s must sound.
        advance(tool.soundGap - 0.1);
        move(away);
        EXPECT_EQ(effectCount(tool.sound, t0), 1) << tool.sound;
        advance(0.15);
        move(away + Vec2{5, 0});
        EXPECT_EQ(effectCount(tool.sound, t0), 2) << tool.sound << " after its gap of " << tool.soundGap;
        up(away);
        // The release must stop what has started since the tool was picked up, so each of those
        // effects needs a recorded stop.
        for (const auto& e : audio().effects())
            if (e.started >= t0) {
                EXPECT_TRUE(e.stopped.has_value()) << e.file << " still playing";
            }
        EXPECT_EQ(step(), tool.step);
        advance(tool.soundGap);
    }
    // Tools 4 and 5 make no sound while they move.
    void expectSilentTool(int k, Vec2 away) {
        const double t0 = now();
        down(PlayerPlay::icon(k));
        ASSERT_EQ(view()->heldTool(), k);
        // Taken after the pick-up, whose tap sound is allowed. Effects that start later than this
        // were caused by the moves or the release and fail the test.
        const double picked = now();
        move(away);
        move(away + Vec2{5, 0});
        up(away);
        for (const auto& e : audio().effects())
            if (e.started > picked) ADD_FAILURE() << "tool " << k << " played " << e.file;
        EXPECT_EQ(effectCount("tap button.mp3", t0), 1);
    }
};

TEST_F(ShavingSounds, EachToolPlaysItsOwnSoundWhileMovingSpacedByItsGap) {
    startShaving(1);
    const Vec2 belowTheFace{320, 250}, aside{600, 300}, overTheTop{600, 1000};
    // The order is fixed: a tool can be picked up only in its own step, so each sound check is
    // followed by the work that ends that step and enables the next tool.
    expectToolSound(1, belowTheFace);
    play().rubCheckpoints(1);
    expectToolSound(2, belowTheFace);
    play().rubCheckpoints(2);
    expectToolSound(3, belowTheFace);
    play().rubCheckpoints(3);
    expectSilentTool(4, aside);
    play().pickHairs(1);
    play().turnToPageTwo();
    expectSilentTool(5, aside);
    play().coverCuts(1);
    play().takeBandagesOff(1);
    expectToolSound(6, belowTheFace);
    play().rubCheckpoints(6);
    // The shower works by moves over the face, so it is tried above and beside it, where the moves
    // do not count towards its 52.
    expectToolSound(7, overTheTop);
    down(PlayerPlay::icon(7));
    play().showerMoves(52);
    up({420, 480});
    ASSERT_EQ(step(), Step::Towel);
    expectToolSound(8, aside);
    play().dryDrops();
    EXPECT_EQ(step(), Step::Looks);
}

TEST_F(ShavingTest, AFastSwipeCountsOnlyWhereTheProbeEnds) {
    startShaving(1);
    down(PlayerPlay::icon(1));
    // The probe runs along y 510 across the checkpoints near the chin and ends beside the face.
    move(Vec2{150, 380});
    // One move of 330 points. The stamps are laid along the whole way, but the checkpoints are
    // tested just where the probe comes to rest.
    move(Vec2{480, 380});
    EXPECT_EQ(view()->checkpointCount(), 0);
    // The probe stops a point short of the finger's full travel: x is 479, not 480.
    // CheckpointWalk's margin of 2 points allows for this.
    EXPECT_EQ(view()->probe()->position(), (Vec2{479, 510}));
    EXPECT_EQ(alphaAt(*view()->erasableLayer(), {300, 510}), 0) << "the swipe rubbed the chin";
    up(Vec2{480, 380});
}

TEST_F(ShavingTest, PageButtonsTurnTheToolPanel) {
    startShaving(1);
    const double t0 = now();
    tapAt(kPageNext);
    EXPECT_EQ(effectCount("tap button.mp3", t0), 1);
    EXPECT_FALSE(view()->touchGateOpen());
    // A page turn shuts the gate for 0.5 s; this is just past it.
    advance(0.55);
    EXPECT_TRUE(view()->touchGateOpen());
    for (int k = 1; k <= kTools; ++k) {
        const eng::Node* i = findPicture(k == 5 ? std::string(kBandageIcon) : named(kToolIcon, k));
        EXPECT_FLOAT_EQ(i->scaleX(), k <= kToolsPerPage ? 0.0f : 1.0f) << k;
    }
    const eng::Sprite* next = sprites(kNextPicture).front();
    EXPECT_EQ(next->opacity(), kDisabled);
    EXPECT_EQ(findPicture(kPreviousPicture)->opacity(), kEnabled);
    // An accepted tap would shut the gate, so a gate still open right after this one shows that
    // nothing began.
    tapAt(kPageNext);  // disabled now
    EXPECT_TRUE(view()->touchGateOpen());
    tapAt(kPagePrevious);
    advance(0.55);
    for (int k = 1; k <= kTools; ++k) {
        const eng::Node* i = findPicture(k == 5 ? std::string(kBandageIcon) : named(kToolIcon, k));
        EXPECT_FLOAT_EQ(i->scaleX(), k <= kToolsPerPage ? 1.0f : 0.0f) << k;
    }
    EXPECT_EQ(next->opacity(), kEnabled);
    EXPECT_EQ(findPicture(kPreviousPicture)->opacity(), kDisabled);
}

TEST_F(ShavingTest, ATappedBandagePlaysItsFramesSparklesAndGoes) {
    startShaving(2);
    play().shaveToHairs();
    play().pickHairs(2);
    play().turnToPageTwo();
    play().coverCuts(2);
    ASSERT_EQ(step(), Step::BandagesOff);
    const auto bandages = sprites(kBandage);
    ASSERT_EQ(bandages.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const double t0 = now();
        tapAt(PlayerPlay::places(2).bandages[k]);
        // The times below are counted from the sound's recorded start and not from t0, because
        // tapping takes some time itself and the steps checked lie close together.
        const std::optional<double> tapped = startOf(kBandageOffSound, t0);
        ASSERT_TRUE(tapped.has_value()) << k;
        EXPECT_EQ(effectCount("tap button.mp3", t0), 1);
        // The bandage is marked as done at once, before its frames have played.
        EXPECT_EQ(bandages[k]->opacity(), kDoneMark);
        EXPECT_FALSE(view()->touchGateOpen());
        // The checks sit between the changes: the second frame shows at 0.22 s and the third at
        // 0.37 s, the bandage is parked by 0.48 s, and the gate is open at 0.52 s, in time for the
        // next round's tap.
        advanceTo(*tapped + 0.22);
        EXPECT_EQ(bandages[k]->pictureName(), kBandageFrames[1]);
        EXPECT_EQ(effectCount("particle_sparkle.mp3", t0), 0) << "the sparkle waits";
        advanceTo(*tapped + 0.37);
        EXPECT_EQ(bandages[k]->pictureName(), kBandageFrames[2]);
        EXPECT_FALSE(isParked(bandages[k]));
        advanceTo(*tapped + 0.48);
        EXPECT_TRUE(isParked(bandages[k]));
        EXPECT_GE(effectCount("particle_sparkle.mp3", t0), 1);
        // Half a second after the last bandage, the lotion step opens with tool 6.
        EXPECT_EQ(step(), Step::BandagesOff);
        EXPECT_EQ(findPicture(named(kToolIcon, 6))->opacity(), kDisabled);
        advanceTo(*tapped + 0.52);
        EXPECT_TRUE(view()->touchGateOpen());
    }
    // Brings the time since the last tap to about 0.62 s, past the half second after which the
    // step changes.
    advance(0.1);
    EXPECT_EQ(step(), Step::Lotion);
    EXPECT_EQ(findPicture(named(kToolIcon, 6))->opacity(), kEnabled);
    EXPECT_EQ(findPicture(named(kLayerPicture, 2, 4))->position(), kFace) << "the face mask waits below";
}

// ---- Glows and particles ------------------------------------------------------------------------

TEST_F(ShavingTest, GlowsMarkTheHairsCutsAndBandagesStillToDo) {
    startShaving(3);
    std::vector<const helper_class*> layers;
    for (const auto& child : view()->playLayer()->children())
        if (auto* h = dynamic_cast<const helper_class*>(child.get())) layers.push_back(h);
    // The play layer keeps its children in drawing order, so they are sorted by arrival: the first
    // is the layer for particles and the next three hold the glows for items 1 to 3.
    std::sort(layers.begin(), layers.end(), [](auto* a, auto* b) { return a->arrival() < b->arrival(); });
    ASSERT_EQ(layers.size(), 4u);
    const helper_class* particles = layers[0];
    auto glow = [&](int k) { return layers[static_cast<size_t>(k) + 1]->hintGlow(); };
    // Takes one entry per glow: a place means it shows there, no value means it is hidden, and an
    // empty list hides all three. The short wait comes first, so the glows can catch up with the
    // last touch.
    auto expectGlows = [&](std::array<std::optional<Vec2>, 3> at, const char* when) {
        advance(0.05);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(glow(k)->isVisible(), at[k].has_value()) << when << ", glow " << k + 1;
            if (at[k]) {
                EXPECT_EQ(glow(k)->position(), *at[k]) << when << ", glow " << k + 1;
            }
        }
    };
    const PlayerPlaces& at = PlayerPlay::places(3);
    play().rubCheckpoints(1);
    EXPECT_EQ(particles->stepParticles()->position(), kFace) << "a rubbing step ends in sparkles on the face";
    play().rubCheckpoints(2);
    play().rubCheckpoints(3);
    ASSERT_EQ(step(), Step::Hairs);
    expectGlows({}, "before the tweezers");

    down(PlayerPlay::icon(4));
    expectGlows({at.hairs[0], at.hairs[1], at.hairs[2]}, "tweezers picked up");
    move(at.hairs[0] - PlayerPlay::offset(4));
    EXPECT_EQ(particles->stepParticles()->position(), at.hairs[0]);
    expectGlows({std::nullopt, at.hairs[1], at.hairs[2]}, "first hair taken");
    up(at.hairs[0] - PlayerPlay::offset(4));
    expectGlows({}, "tweezers put back");
    // The tweezers hold the hair for 0.3 s after taking it; this wait lets them open before they
    // are picked up again.
    advance(0.3);
    down(PlayerPlay::icon(4));
    expectGlows({std::nullopt, at.hairs[1], at.hairs[2]}, "tweezers picked up again");
    up(PlayerPlay::icon(4));
    play().pickHairs(3);
    ASSERT_EQ(step(), Step::Bandages);

    play().turnToPageTwo();
    down(PlayerPlay::icon(5));
    expectGlows({at.cuts[0], at.cuts[1], at.cuts[2]}, "bandages picked up");
    move(at.cuts[0] - kDragLift);
    // The sparkles appear at the place of the bandage and not at that of the cut. The two come
    // from separate lists in the table.
    EXPECT_EQ(particles->stepParticles()->position(), at.bandages[0]);
    expectGlows({std::nullopt, at.cuts[1], at.cuts[2]}, "first cut covered");
    move(at.cuts[1] - kDragLift);
    move(at.cuts[2] - kDragLift);
    ASSERT_EQ(step(), Step::BandagesOff);
    // The glows move on to the bandages as soon as the third cut is covered, while the finger is
    // still down. Lifting it must not hide them, as putting back the tweezers did, because this
    // step is played without a tool.
    expectGlows({at.bandages[0], at.bandages[1], at.bandages[2]}, "all cuts covered");
    up(at.cuts[2] - kDragLift);
    expectGlows({at.bandages[0], at.bandages[1], at.bandages[2]}, "the last cut's touch ended");
    tapAt(at.bandages[1]);
    expectGlows({at.bandages[0], std::nullopt, at.bandages[2]}, "second bandage tapped off");
}

// ---- The rate-us popup --------------------------------------------------------------------------

TEST_F(ShavingTest, NothingAnswersWhileTheRatePopupIsUp) {
    startChoice();
    globals().isReviewRunning = true;
    // Tries the three things the scene answers to, the page button, the choice and the back key,
    // and then waits long enough for a choice to have opened the shaving scene.
    tapAt(kChoiceNext);
    tapAt({320, 400});
    back();
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Shaving_Selection");
    EXPECT_EQ(sceneLayer<Shaving_Selection>()->index(), 1);
    globals().isReviewRunning = false;

    // The same tap as before, now with the popup gone. That it works shows that the flag alone
    // held it back.
    tapAt({320, 400});
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Shaving_View");
    advance(1.1);
    down(PlayerPlay::icon(1));
    // Brings the tool over the face before the popup comes up, so that there is a held place and a
    // state of the layer to compare with.
    move({300, 300});
    const eng::Node* trimmer = sprites(named(kToolInHand, 1)).front();
    const Vec2 held = trimmer->position();
    const std::vector<unsigned char> before = pixels(*view()->erasableLayer());
    globals().isReviewRunning = true;
    move({320, 330});
    EXPECT_EQ(trimmer->position(), held) << "the tool stays where it was";
    EXPECT_TRUE(pixels(*view()->erasableLayer()) == before) << "nothing is rubbed";
    up({320, 330});
    EXPECT_EQ(view()->heldTool(), 1) << "the release is not seen either";
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Shaving_View");
    globals().isReviewRunning = false;
}

// ---- Other screens ------------------------------------------------------------------------------

// On long and wide screens the erasable layer still lies on the play layer point for point.
class ShavingOnScreen : public ShavingTest, public ::testing::WithParamInterface<eng::Size> {};

TEST_P(ShavingOnScreen, RubbingClearsTheLayerUnderTheTool) {
    // The window size must be set before the scene starts, since the start is what launches the
    // game with these options.
    options().windowSize = GetParam();
    startShaving(1);
    const eng::RenderTarget& layer = *view()->erasableLayer();
    const Vec2 a{290, 400}, b{350, 400};
    // The middle of the stroke as the tool sees it: the finger's midpoint plus the tool's offset.
    // The same numbers are used at each window size, because touches and layer are both in
    // play-layer points.
    const Vec2 middle = (a + b) / 2 + PlayerPlay::offset(1);
    // Its bottom-left corner on the play layer's origin (within the part of a point that the
    // layer's whole size drops): its pixels are play-layer points.
    EXPECT_NEAR(layer.boundingBox().origin.x, 0, 0.5);
    EXPECT_NEAR(layer.boundingBox().origin.y, 0, 0.5);
    ASSERT_EQ(alphaAt(layer, middle), 255) << "the beard lies under the stroke";
    EXPECT_EQ(alphaAt(layer, {320, 1000}), 0) << "nothing drawn above the head";
    down(PlayerPlay::icon(1));
    move(a);
    move(b);
    EXPECT_EQ(alphaAt(layer, middle), 0);
    up(b);
    play().rubCheckpoints(1);
    EXPECT_EQ(step(), Step::Foam);
}

INSTANTIATE_TEST_SUITE_P(Windows, ShavingOnScreen,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{1080, 2340},
                                           eng::Size{1536, 2048}));

// ---- Under a banner -----------------------------------------------------------------------------

// A redraw of the erasable layer leaves the scene where the screen fitting put it above a banner:
// one that came before the scene was built, or while it was on screen (at a long phone's size,
// where the scene on screen is shown a little smaller to fit).
class ShavingUnderABanner : public ShavingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShavingUnderABanner, ARedrawLeavesTheScenePlaced) {
    const bool cameDuringTheLevel = GetParam();
    options().windowSize = {1080, 2340};
    auto bannerComes = [this] {
        // Stands in for the banner's arrival. One frame is run afterwards so the layout takes up
        // the height, and the check makes sure it did before the test goes on.
        AppActivity::resetviewscale(120);  // window pixels
        frames(1);
        ASSERT_NEAR(layout().bannerHeight, 120, 0.01f);
    };
    if (cameDuringTheLevel) {
        startShaving(1);
        bannerComes();
    } else {
        // In this case the banner is there while the cricketer is still being chosen, so the
        // shaving scene is built with it already in place.
        ASSERT_TRUE(startScene("Shaving_Selection"));
        bannerComes();
        play().chooseCricketer(1);
    }
    // The play layer's origin in the world, together with the scene's scale, records where the
    // fitting put the game. Both are read before the step that redraws the erasable layer and
    // compared afterwards.
    const Vec2 gameEdge = view()->playLayer()->convertToWorldSpace({0, 0});
    const float scale = scene()->scaleX();
    EXPECT_FLOAT_EQ(scene()->scaleY(), scale);
    // Window pixels count from the top, so above the banner means a y of at most 2340 - 120 =
    // 2220.
    EXPECT_LE(eng::Stage::shared().worldToPixel(gameEdge).y, 2340 - 120 + 0.01f)
        << "the game's bottom edge is above the banner";
    // Ending the trimming step puts the foam on the erasable layer, which is the redraw this test
    // is about.
    play().rubCheckpoints(1);
    ASSERT_EQ(step(), Step::Foam);
    EXPECT_EQ(view()->playLayer()->convertToWorldSpace({0, 0}), gameEdge);
    EXPECT_FLOAT_EQ(scene()->scaleX(), scale);
    EXPECT_FLOAT_EQ(scene()->scaleY(), scale);
    // The share of the window's height left over by the banner: 1 - 120 / 2340, about 0.949.
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), 1 - 120 / 2340.0f) << "kept for whoever reads it";
}

INSTANTIATE_TEST_SUITE_P(Banners, ShavingUnderABanner, ::testing::Bool());
