/*
 * Plays the rate-us popup as a finger and a back key would, and checks what it leaves behind: the
 * popup itself, the stored `isReviewCancle`, the global `isReviewRunning` and the host's `openURL`
 * calls. Each test offers the popup through the bridge, and most then tap a star, which brings up
 * either the contact or the rate button. Either button leads to the grown-ups' gate before a link
 * opens. The stored flag decides whether the popup may be offered again, while the global one
 * marks the time in which the scene below must not answer.
 */
#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "host/comman_bridge.h"
#include "host/rate_popup.h"
#include "shell/level_screen.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

using dialog_steps::passGate;

namespace {

// Finds the popup's parts afresh through `RatePopup::current()` at each call, so no pointer is
// kept across a close; the helpers that reach into the panel need a popup that is up.
class Popup : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Set before the scene starts, as in the tests below that change an option.
        options().online = true;
        ASSERT_TRUE(startScene("LevelScreen"));
        advance(1.1);
    }
    RatePopup* popup() { return RatePopup::current(); }
    // `k` counts from 1 to 5, so the tags run from 101 to 105.
    eng::Node* star(int k) { return popup()->panel()->childByTag(100 + k); }
    eng::Node* contact() { return popup()->panel()->childByTag(201); }
    eng::Node* rate() { return popup()->panel()->childByTag(202); }
    // The lit look is the star's first child, shown or hidden over it; a star without children
    // would make `front()` undefined.
    eng::Node* lit(int k) { return star(k)->children().front().get(); }
    // Found by its picture; null when no child of the panel carries it.
    eng::Node* closeButton() {
        for (auto& c : popup()->panel()->children()) {
            if (c->pictureName() == "Rate_Close_Button.png") return c.get();
        }
        return nullptr;
    }
    // A failed ASSERT here returns from this helper only: the calling test goes on, and its next
    // use of `popup()` would meet a null pointer.
    void offer() {
        CommanBridge::getInstance()->showReviewPopUp();
        ASSERT_NE(popup(), nullptr);
    }
};

TEST_F(Popup, OfferedOnlyWithAConnectionAndWhileNotRated) {
    offer();
    EXPECT_EQ(popup()->localZOrder(), 5000);
    EXPECT_TRUE(globals().isReviewRunning);
    // Both buttons are there from the start but scaled to nothing until a star is chosen.
    EXPECT_FLOAT_EQ(contact()->scale(), 0);
    EXPECT_FLOAT_EQ(rate()->scale(), 0);
    // Taken down by hand, not by its close button, so the running flag is put back by hand too.
    popup()->removeFromParent();
    globals().isReviewRunning = false;

    options().online = false;
    ASSERT_TRUE(startScene("LevelScreen"));
    CommanBridge::getInstance()->showReviewPopUp();
    EXPECT_EQ(popup(), nullptr);

    options().online = true;
    ASSERT_TRUE(startScene("LevelScreen"));
    // The connection is there again, so the stored 1 alone has to hold the offer back.
    store().setInt("isReviewCancle", 1);
    CommanBridge::getInstance()->showReviewPopUp();
    EXPECT_EQ(popup(), nullptr);
}

// The choice can be changed while the popup is up: going from 5 to 3 puts out stars 4 and 5 and
// swaps the buttons. With the tests below, 1 to 3 stars lead to contact, 4 and 5 to rate.
TEST_F(Popup, StarsChooseBetweenContactAndRate) {
    offer();
    tapNode(star(5));
    EXPECT_EQ(popup()->chosenStars(), 5);
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(lit(k)->isVisible()) << k;
    EXPECT_FLOAT_EQ(rate()->scale(), 1);
    EXPECT_FLOAT_EQ(contact()->scale(), 0);
    tapNode(star(3));
    EXPECT_EQ(popup()->chosenStars(), 3);
    EXPECT_TRUE(lit(3)->isVisible());
    EXPECT_FALSE(lit(4)->isVisible());
    EXPECT_FALSE(lit(5)->isVisible());
    EXPECT_FLOAT_EQ(rate()->scale(), 0);
    EXPECT_FLOAT_EQ(contact()->scale(), 1);
}

TEST_F(Popup, WhileUpTheSceneIgnoresTouchesAndTheBackKey) {
    offer();
    back();
    EXPECT_EQ(sceneClass(), "LevelScreen");
    auto* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    const eng::Vec2 next = designCentre(list->nextArrow());
    tapAt(next);
    advance(0.3);
    EXPECT_EQ(list->currentPage(), 1);
    tapNode(closeButton());
    // Just past the 0.3 s for which a closed popup still keeps touches from the scene.
    advance(0.35);
    tapAt(next);
    advance(0.3);
    EXPECT_EQ(list->currentPage(), 2);
}

TEST_F(Popup, ContactOpensTheMailAndIsNeverOfferedAgain) {
    offer();
    tapNode(star(3));
    tapNode(contact());
    passGate(*this);
    EXPECT_EQ(popup(), nullptr);
    ASSERT_GE(hostCalls("openURL"), 1);
    // `rfind(text, 0)` looks at position 0 only, so a result of 0 means "starts with".
    EXPECT_EQ(host().calls().back().args[0].get<std::string>().rfind("mailto:support@", 0), 0u);
    EXPECT_EQ(store().intFor("isReviewCancle"), 1);
    // The popup has gone but the flag stays up until the 0.3 s are over.
    EXPECT_TRUE(globals().isReviewRunning);
    advance(0.35);
    EXPECT_FALSE(globals().isReviewRunning);
    CommanBridge::getInstance()->showReviewPopUp();
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(Popup, ContactFallsBackToTheStorePageWhenMailCannotOpen) {
    std::vector<std::string> tried;
    eng::Stage::shared().setURLOpener([&tried](const std::string& url) {
        tried.push_back(url);
        // False, for "could not open", on a mail link only; another address counts as opened.
        return url.rfind("mailto:", 0) != 0;
    });
    offer();
    tapNode(star(1));
    tapNode(contact());
    passGate(*this);
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_EQ(tried[1], CommanBridge::getInstance()->storePageURL());
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(store().intFor("isReviewCancle"), 1);
}

TEST_F(Popup, RateThatCannotOpenLeavesThePopupAndTheState) {
    // Nothing opens, so the popup has to stay for another try and the offer must not be used up.
    eng::Stage::shared().setURLOpener([](const std::string&) { return false; });
    offer();
    tapNode(star(4));
    tapNode(rate());
    passGate(*this);
    EXPECT_NE(popup(), nullptr);
    EXPECT_EQ(store().intFor("isReviewCancle"), 0);
    EXPECT_TRUE(globals().isReviewRunning);
}

TEST_F(Popup, RateOpensTheStorePage) {
    offer();
    tapNode(star(5));
    tapNode(rate());
    passGate(*this);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(host().calls().back().args[0], CommanBridge::getInstance()->storePageURL());
    EXPECT_EQ(store().intFor("isReviewCancle"), 1);
}

// The store page and the mail leave the game: a child's taps stop at the grown-ups' gate, whose back
// key leaves the popup as it was; a grown-up's hold goes through.
TEST_F(Popup, TheStoreAndTheMailWaitForAGrownUp) {
    struct Case {
        int stars;
        int button;  // tag
        const char* link;
    };
    for (const Case c :
         {Case{5, RatePopup::kRateTag, "https://"}, Case{2, RatePopup::kContactTag, "mailto:"}}) {
        SCOPED_TRACE(c.stars);
        ASSERT_TRUE(startScene("LevelScreen"));
        advance(1.1);
        offer();
        tapNode(star(c.stars));
        eng::Node* button = popup()->panel()->childByTag(c.button);
        tapNode(button);
        ASSERT_NE(ParentalGate::current(), nullptr);
        // A tap is far shorter than the hold the gate asks for.
        tapNode(ParentalGate::current()->holdButton());
        tapNode(button);  // under the gate
        advance(5);
        // Both rounds expect 0 here and 1 after the hold, so the count has to begin again with
        // each `startScene`.
        EXPECT_EQ(hostCalls("openURL"), 0);
        back();
        EXPECT_EQ(ParentalGate::current(), nullptr);
        back();  // the popup keeps its back key to itself
        EXPECT_NE(popup(), nullptr);
        EXPECT_EQ(store().intFor("isReviewCancle"), 0);
        EXPECT_EQ(sceneClass(), "LevelScreen");

        tapNode(button);
        passGate(*this);
        ASSERT_EQ(hostCalls("openURL"), 1);
        EXPECT_EQ(host().calls().back().args[0].get<std::string>().rfind(c.link, 0), 0u);
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(store().intFor("isReviewCancle"), 1);
        // Cleared so that the 1 just stored cannot bar the next round's offer.
        store().setInt("isReviewCancle", 0);
    }
}

TEST_F(Popup, CloseKeepsTheOfferOpenAndGivesTouchesBackAfterPointThreeSeconds) {
    offer();
    tapNode(closeButton());
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(store().intFor("isReviewCancle"), 0);
    // Checked on both sides of 0.3 s: still held at 0.25, given back at 0.35.
    advance(0.25);
    EXPECT_TRUE(globals().isReviewRunning);
    advance(0.1);
    EXPECT_FALSE(globals().isReviewRunning);
    // The stored flag is still 0, so a second offer must succeed.
    offer();
}

}  // namespace

namespace {

TEST_F(Popup, ButtonsOfTheSceneUnderThePopupDoNotAct) {
    ASSERT_TRUE(startScene("Panel_Test_Scene"));
    advance(1.1);
    offer();
    auto* panel = sceneLayer<SceneFrame>()->settingPanel();
    // This button would open the settings panel if the tap reached it.
    tapNode(panel->button(1));
    EXPECT_FALSE(panel->isOpen());
}

}  // namespace

namespace {

// The backdrop dims only its own picture: the panel, its stars and buttons draw at full opacity.
TEST_F(Popup, OnlyTheBackdropIsDimmed) {
    offer();
    std::vector<eng::DrawItem> items;
    // The popup hangs in the stage's overlay, not in the scene, so the draw list is collected from
    // there.
    eng::collectDrawList(eng::Stage::shared().overlay(), eng::Affine{}, items);
    auto drawnOpacity = [&](const eng::Node* node) {
        for (const eng::DrawItem& item : items)
            if (item.node == node) return item.opacity;
        // No real opacity, so a node that is not drawn at all fails the checks below.
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(drawnOpacity(popup()->backdrop()), 1.0f);
    // The dimming sits in the picture's own opacity; as a node opacity it would pass down to the
    // children.
    EXPECT_EQ(eng::dumpNode(*popup()->backdrop())["imageOpacity"], 150);
    EXPECT_FLOAT_EQ(drawnOpacity(popup()->panel()), 1.0f);
    EXPECT_FLOAT_EQ(drawnOpacity(star(3)), 1.0f);
    EXPECT_FLOAT_EQ(drawnOpacity(closeButton()), 1.0f);
}

// The mediation offers the popup on the loading screen, which gives way to the level list half a
// second later: the popup stays up above the level list, which waits, until a button closes it.
TEST_F(Popup, OfferedOnTheLoadingScreenItStaysAboveTheLevelListUntilAButtonClosesIt) {
    ASSERT_TRUE(runner().start("Loading_Screen"));
    advance(2.5);
    offer();
    // Kept to tell the same popup from a new one put up after the scene change.
    RatePopup* offered = popup();
    // 2.5 + 0.6 = 3.1 s, just past the change of scene at about 3.0 s.
    advance(0.6);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    advance(30);
    EXPECT_EQ(popup(), offered) << "still the same popup, half a minute on";
    EXPECT_TRUE(globals().isReviewRunning);
    auto* list = sceneLayer<LevelScreen>();
    tapNode(list->nextArrow());
    back();
    advance(0.3);
    EXPECT_EQ(list->currentPage(), 1) << "the level list waits under the popup";
    EXPECT_EQ(sceneClass(), "LevelScreen");
    tapNode(star(2));
    EXPECT_EQ(popup()->chosenStars(), 2);
    tapNode(closeButton());
    EXPECT_EQ(popup(), nullptr);
    advance(0.35);
    tapNode(list->nextArrow());
    advance(0.3);
    EXPECT_EQ(list->currentPage(), 2);
    // With the popup closed the back key is the level list's again, and leaves it.
    back();
    EXPECT_EQ(sceneClass(), "Main_Scrren");
}

// Closed just before the loading screen gives way, the popup's scene never lives to give touches
// back itself: the level list must still answer.
TEST_F(Popup, APopupClosedJustBeforeItsSceneIsReplacedGivesTouchesBack) {
    ASSERT_TRUE(runner().start("Loading_Screen"));
    advance(2.5);
    offer();
    advance(0.35);
    tapNode(closeButton());  // 0.15 s before the level list replaces the loading screen
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_TRUE(globals().isReviewRunning);
    // Closed at about 2.85 s, the popup would give touches back at 3.15 s. The scene changes at
    // 3.0 s and the check comes at 3.05 s, so the change itself must have cleared the flag.
    advance(0.2);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    EXPECT_FALSE(globals().isReviewRunning);
    advance(1.1);
    tapNode(sceneLayer<LevelScreen>()->nextArrow());
    advance(0.3);
    EXPECT_EQ(sceneLayer<LevelScreen>()->currentPage(), 2);
}

// On any screen shape the popup sits in the middle of what the screen shows, keeps its own shape,
// and its backdrop dims the whole visible area.
TEST_F(Popup, CentredOnTheVisibleAreaAndDimsAllOfIt) {
    struct Case {
        const char* name;
        eng::Size window;
        eng::Size visible;
    };
    // The design size of 640 x 1136 is scaled by the smaller ratio and the other side shows more.
    // Tablet: 1024 / 1136 = 0.901, so the width is 768 / 0.901 = 852. Long phone: 1080 / 640 =
    // 1.6875, so the height is 2400 / 1.6875 = 1422.2.
    const Case cases[] = {
        {"design ratio", {640, 1136}, {640, 1136}},
        {"tablet", {768, 1024}, {852, 1136}},
        {"long phone", {1080, 2400}, {640, 1422.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().windowSize = c.window;
        ASSERT_TRUE(startScene("LevelScreen"));
        advance(1.1);
        offer();
        const eng::Rect dimmed = popup()->backdrop()->worldBoundingBox();
        EXPECT_NEAR(dimmed.minX(), 0, 0.5f);
        EXPECT_NEAR(dimmed.minY(), 0, 0.5f);
        EXPECT_NEAR(dimmed.maxX(), c.visible.width, 0.5f);
        EXPECT_NEAR(dimmed.maxY(), c.visible.height, 0.5f);
        const eng::Rect panel = popup()->panel()->worldBoundingBox();
        EXPECT_NEAR(panel.midX(), c.visible.width / 2, 0.5f);
        EXPECT_NEAR(panel.midY(), c.visible.height / 2, 0.5f);
        // World size equal to content size means the panel is neither stretched nor scaled with
        // the window.
        EXPECT_NEAR(panel.size.width, popup()->panel()->contentSize().width, 0.5f);
        EXPECT_NEAR(panel.size.height, popup()->panel()->contentSize().height, 0.5f);
        // Touches must land on the popup in its shifted place too, not only its drawing.
        tapNode(star(5));
        EXPECT_EQ(popup()->chosenStars(), 5);
        tapNode(rate());
        passGate(*this);
        EXPECT_EQ(popup(), nullptr);
        store().setInt("isReviewCancle", 0);
    }
}

}  // namespace
