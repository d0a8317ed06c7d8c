#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"

// A level scene with one object: touching it counts; the test completes it when it likes.
class Frame_Test_Scene : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Frame_Test_Scene>(); }
    const char* className() const override { return "Frame_Test_Scene"; }
    bool init() {
        if (!initFrame({.level = 4, .background = "Level_Bg.png"})) return false;
        auto target = eng::Sprite::create("Level_Main_1.png");
        target->setPosition(320, 568);
        target_ = playLayer_->addChild(std::move(target));
        return finishFrame(1.0f);
    }
    int began = 0, moved = 0, ended = 0;
    eng::Sprite* target_ = nullptr;

  protected:
    void touchBegan(const eng::Touch& t) override {
        if (target_->boundingBox().containsPoint(playPoint(t))) ++began;
    }
    void touchMoved(const eng::Touch& t) override {
        ++moved;
        startSeen = touchStartPlay();
        lastMoveId = t.id;
    }
    void touchEnded(const eng::Touch&) override {
        ++ended;
        startSeen = touchStartPlay();
    }

  public:
    eng::Vec2 startSeen{-1, -1};
    int lastMoveId = -1;
};
WG_REGISTER_SCENE(Frame_Test_Scene)

// The same scene, asking to hear a touch that begins while another is followed.
class Frame_Two_Finger_Scene : public Frame_Test_Scene {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Frame_Two_Finger_Scene>(); }
    const char* className() const override { return "Frame_Two_Finger_Scene"; }
    bool init() {
        if (!initFrame({.level = 4, .background = "Level_Bg.png", .secondTouches = true})) return false;
        auto target = eng::Sprite::create("Level_Main_1.png");
        target->setPosition(320, 568);
        target_ = playLayer_->addChild(std::move(target));
        return finishFrame(1.0f);
    }
};
WG_REGISTER_SCENE(Frame_Two_Finger_Scene)

namespace {

class Frame : public GameFixture {
  protected:
    Frame_Test_Scene* frame() { return sceneLayer<Frame_Test_Scene>(); }
    void start(eng::Size window = {640, 1136}) {
        options().windowSize = window;
        ASSERT_TRUE(startScene("Frame_Test_Scene"));
        ASSERT_NE(frame(), nullptr);
    }
};

TEST_F(Frame, BuildsItsLayersAndStoresTheLevel) {
    start({1080, 2160});
    Frame_Test_Scene* f = frame();
    EXPECT_EQ(globals().which_phase, 4);
    ASSERT_NE(f->playLayer(), nullptr);
    EXPECT_EQ(f->playLayer()->tag(), 6470);
    EXPECT_EQ(f->playLayer()->localZOrder(), 1);
    EXPECT_NEAR(f->playLayer()->positionY(), 72, 0.01f);
    EXPECT_EQ(f->hintLayer()->parent(), f->playLayer());
    EXPECT_EQ(f->hintLayer()->localZOrder(), 101);
    ASSERT_NE(f->hintLayer()->hintHand(), nullptr);
    EXPECT_EQ(f->settingPanel()->localZOrder(), 100);
    EXPECT_NEAR(f->settingPanel()->positionX(), -330, 0.01f);
    EXPECT_NEAR(f->settingPanel()->positionY(), 578 * 1280.0f / 1136 - 35, 0.01f);
    EXPECT_NEAR(f->background()->positionY(), 640, 0.01f);
    const eng::Node* ad = findPicture("Ad_Size.png");
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->localZOrder(), 10000);
}

TEST_F(Frame, StartLockRefusesTouchesForTheFirstSecond) {
    start();
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 0);
    advance(0.5);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 0);
    advance(0.5);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 1);
}

// A touch refused at its beginning is never heard again: it cannot end as a tap after the lock.
TEST_F(Frame, ATouchBegunDuringTheStartLockIsNeverHeard) {
    start();
    down({320, 568});
    advance(1.2);
    move({325, 570});
    up({325, 570});
    EXPECT_EQ(frame()->began, 0);
    EXPECT_EQ(frame()->moved, 0);
    EXPECT_EQ(frame()->ended, 0);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 1);
    EXPECT_EQ(frame()->ended, 1);
}

TEST_F(Frame, ASecondFingerIsIgnoredWhileTheFirstIsFollowed) {
    start();
    advance(1.1);
    down({320, 568});
    down({100, 200});  // a second finger: its moves and its end reach nothing
    move({110, 210});
    up({110, 210});
    EXPECT_EQ(frame()->began, 1);
    EXPECT_EQ(frame()->moved, 0);
    EXPECT_EQ(frame()->ended, 0);
    move({330, 580});  // the first finger still drags
    up({330, 580});
    EXPECT_EQ(frame()->moved, 1);
    EXPECT_EQ(frame()->ended, 1);
    EXPECT_EQ(frame()->startSeen, eng::Vec2(320, 568));
}

TEST_F(Frame, ASceneMayAskForSecondFingers) {
    options().windowSize = {640, 1136};
    ASSERT_TRUE(startScene("Frame_Two_Finger_Scene"));
    auto* f = sceneLayer<Frame_Two_Finger_Scene>();
    ASSERT_NE(f, nullptr);
    advance(1.1);
    down({320, 568});
    down({320, 560});
    move({330, 570});
    EXPECT_EQ(f->began, 2);
    EXPECT_EQ(f->moved, 1);
    EXPECT_EQ(f->startSeen, eng::Vec2(320, 560)) << "the newest touch is followed";
    up({330, 570});
    up({320, 568});
}

// The begin point is the followed touch's own, even when the touch before it began elsewhere.
TEST_F(Frame, TheBeginPointIsSetBeforeMovedAndEnded) {
    start();
    advance(1.1);
    tapAt({100, 100});
    down({320, 568});
    move({400, 600});
    EXPECT_EQ(frame()->startSeen, eng::Vec2(320, 568));
    up({400, 600});
    EXPECT_EQ(frame()->startSeen, eng::Vec2(320, 568));
}

// A followed touch that ends while the gate is closed is never heard ending; the next touch after
// the gate opens must still be heard.
TEST_F(Frame, ATouchEndingBehindTheGateDoesNotBlockTheNext) {
    start();
    advance(1.1);
    down({320, 568});
    frame()->setToucheOff(0.5f);
    up({320, 568});
    advance(0.6);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 2);
    EXPECT_EQ(frame()->ended, 1);
}

// Ids come back: a later touch with the followed touch's id, begun behind the closed gate, is not
// the followed touch and its end is not heard.
TEST_F(Frame, ALaterTouchWithTheSameIdIsNotTheFollowedOne) {
    start();
    advance(1.1);
    down({320, 568});
    frame()->setToucheOff(0.5f);
    up({320, 568});
    down({330, 570});  // the runner gives it the id the first one had
    advance(0.6);
    move({335, 575});
    up({335, 575});
    EXPECT_EQ(frame()->began, 1);
    EXPECT_EQ(frame()->moved, 0);
    EXPECT_EQ(frame()->ended, 0);
}

// The settings panel's buttons take the touches that hit them; the scene sees every other touch.
TEST_F(Frame, PanelButtonsKeepTheirTouchesFromTheScene) {
    start();
    advance(1.1);
    tapNode(frame()->settingPanel()->button(1));
    EXPECT_TRUE(frame()->settingPanel()->isOpen());
    EXPECT_EQ(frame()->ended, 0);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 1);
    EXPECT_EQ(frame()->ended, 1);
}

TEST_F(Frame, TouchGateOpensAfterTheLastCall) {
    start();
    advance(1.1);
    frame()->setToucheOff(1.5f);
    advance(1.0);
    frame()->setToucheOff(0.5f);
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 0);
    EXPECT_EQ(frame()->ended, 0);  // no phase at all reaches the scene
    advance(0.45);
    EXPECT_FALSE(frame()->touchGateOpen());
    advance(0.1);
    EXPECT_TRUE(frame()->touchGateOpen());
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 1);
}

TEST_F(Frame, ClosingTheGateMidDragStopsReportingThatTouch) {
    start();
    advance(1.1);
    down({320, 568});
    move({330, 580});
    EXPECT_EQ(frame()->moved, 1);
    frame()->setToucheOff(1.0f);
    move({340, 590});
    up({340, 590});
    EXPECT_EQ(frame()->moved, 1);
    EXPECT_EQ(frame()->ended, 0);
}

TEST_F(Frame, ReviewPopupBlocksTouchesAndTheBackKey) {
    start();
    advance(1.1);
    globals().isReviewRunning = true;
    tapAt({320, 568});
    back();
    advance(0.1);
    EXPECT_EQ(frame()->began, 0);
    EXPECT_EQ(sceneClass(), "Frame_Test_Scene");
    globals().isReviewRunning = false;
    tapAt({320, 568});
    EXPECT_EQ(frame()->began, 1);
}

TEST_F(Frame, BackKeyShowsTheLoadingScreenOnce) {
    start();
    advance(1.5);  // the panel's own keypad is on too by now
    const double t0 = now();
    back();
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    advance(2.6);  // one loading screen runs: one full-screen advert asked for
    int adverts = 0;
    for (const AdNetwork::Request& r : AdNetwork::getInstance()->requests())
        if (r.time >= t0 && r.what == "showFullAd") ++adverts;
    EXPECT_EQ(adverts, 1);
    advance(0.5);
    EXPECT_EQ(sceneClass(), "LevelScreen");
}

TEST_F(Frame, CompletionStoresTheUnlockAtOnceAndOpensThePanelAfterTheDelay) {
    start();
    advance(1.1);
    const double t0 = now();
    EXPECT_TRUE(frame()->completeLevel(2.5f, 2.5f));
    EXPECT_EQ(store().intFor("Which_Phase_Done_5"), 1);
    EXPECT_EQ(frame()->background()->opacity(), 254);
    EXPECT_FALSE(frame()->touchGateOpen());
    eng::ParticleSystem* confetti = frame()->hintLayer()->fullParticles();
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->file(), "Complete_Particle.plist");
    EXPECT_FLOAT_EQ(confetti->positionY(), 1400);
    advance(2.4);
    EXPECT_EQ(effectCount("cheer.mp3"), 0);
    EXPECT_FALSE(frame()->settingPanel()->isOpen());
    advance(0.15);
    EXPECT_EQ(effectCount("cheer.mp3", t0), 1);
    EXPECT_TRUE(frame()->settingPanel()->isOpen());
    EXPECT_TRUE(frame()->touchGateOpen());
    EXPECT_FALSE(frame()->completeLevel(2.5f, 2.5f));  // once per visit
    advance(3);
    EXPECT_EQ(effectCount("cheer.mp3", t0), 1);
}

TEST_F(Frame, LeavingACompletedLevelByTheBackKeyKeepsTheUnlock) {
    start();
    advance(1.1);
    frame()->completeLevel(0.5f);
    back();
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    EXPECT_EQ(store().intFor("Which_Phase_Done_5"), 1);
}

}  // namespace
