/*
 * Refuses touches on one sprite that is still, turned, sliding or refused four times in a row, and
 * watches its turn each time. The fixture puts the sprite into the play layer of a bare level
 * scene. The cases share it, so each pass first resets its actions, rotation and position.
 */
#include <gtest/gtest.h>

#include "common/refusal.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"
#include "tests/support/touch_answer.h"

namespace {

class Refusal : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(startScene("Panel_Test_Scene"));
        node = sceneLayer<SceneFrame>()->playLayer()->addChild(eng::Sprite::create("MS_Play.png"));
        node->setPosition(320, 568);
    }
    eng::Node* node = nullptr;
};

// However often and on whatever is turned or moving, the wiggle shows, plays its sound each time
// and leaves the node as it was.
TEST_F(Refusal, AWiggleAndASoundThatLeaveTheNodeAsItWas) {
    struct Case {
        const char* name;
        float turnedBy;
        bool moving;
        int taps;  // refusals one frame apart
    };
    const Case cases[] = {
        {"at rest", 0, false, 1},
        {"already turned", 30, false, 1},
        {"while it slides", 0, true, 1},
        {"again and again", 0, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->stopAllActions();
        node->setRotation(c.turnedBy);
        node->setPosition(320, 568);
        if (c.moving) node->runAction(eng::act::moveBy(1.0f, {100, 0}));
        const int before = effectCount(kRefusalSound);
        AnswerWatch watch(node);
        for (int k = 0; k < c.taps; ++k) {
            refuseTouch(node);
            // Four refusals are spread over three frames, so a later one meets the wiggle before
            // it. No frame follows the last one, because the watch takes over there.
            if (k + 1 < c.taps) frames(1);
        }
        const TouchAnswer seen = watch.over(runner(), 0.5);
        EXPECT_EQ(effectCount(kRefusalSound), before + c.taps);
        EXPECT_GT(seen.widestTurn, kShakenDegrees);
        EXPECT_LT(seen.widestTurn, 20) << "one wiggle, not several added up";
        // The resting turn is 0 for the sprite turned by 30 too, so it counts from the starting
        // rotation.
        EXPECT_NEAR(seen.restingTurn, 0, 0.01);
        EXPECT_FLOAT_EQ(node->scaleX(), 1);
        if (c.moving) {
            EXPECT_GT(node->positionX(), 320) << "the slide went on";
        }
    }
}

}  // namespace
