/*
 * Lays the level buttons out on pages side by side, slides between them and starts the chosen
 * level. A button's opacity is its state: init sets it from the stored progress and the touch
 * handler reads it back to accept or refuse. The arrows work the same way, with their opacity
 * derived from the current page, so page number and arrows must change together. Choosing a level
 * stores its number in the globals, and a timer then opens that level's first scene.
 */
#include "shell/level_screen.h"

#include <utility>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/refusal.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "shell/loading_screens.h"

using namespace eng::act;

namespace {
// Button places on page 1; page p adds (p - 1) visible widths.
constexpr eng::Vec2 kGrid[LevelScreen::kButtonsPerPage] = {{150, 783}, {487, 783}, {150, 352}, {487, 352}};
constexpr eng::Vec2 kNextAt{567, 77};
constexpr eng::Vec2 kPreviousAt{45, 77};
constexpr eng::Vec2 kHomeAt{57, 1078};
constexpr int kHintZ = 101;
constexpr float kStartLock = 1.0f;
// The slide is shorter than the arrow gate (0.25 against 0.3 seconds), so it is over before the
// gate's time runs out.
constexpr float kPageMove = 0.25f;
constexpr float kArrowGate = 0.3f;
constexpr float kLevelGate = 0.5f;
constexpr float kNavigateAfter = 0.5f;
constexpr float kFade = 0.5f;
// The home button's endless pulse, and the press of a button.
constexpr float kPulse = 0.5f, kPulseScale = 0.9f;
constexpr float kPulseRest = 0.5f, kPulseRestSpread = 0.5f;  // plus up to this much, drawn once
constexpr float kPress = 0.2f;

// Arrows and home button need a scene point, level buttons a point in the pages' own space,
// because the box is relative to the node's parent.
bool hits(const eng::Node* node, eng::Vec2 p) {
    return node && node->boundingBox().containsPoint(p);
}
}  // namespace

bool LevelScreen::init() {
    page_ = 1;
    globals().Which_Char_Shaving = 1;
    globals().Which_Char = 1;
    addGatedTouchListener();

    // The pages stay a built width apart, even if a banner later fits the screen anew.
    pageWidth_ = layout().ViewResolutionSize.width;
    const float V = pageWidth_;
    auto bg = eng::Sprite::create("Level_Bg.png");
    bg->setPosition(visibleCentre());
    background_ = addChild(std::move(bg), 0);
    auto pages = eng::Layer::create();
    pages->setPosition(gameLayerOffset());
    pages_ = addChild(std::move(pages), 0);
    hint_ = pages_->addChild(helper_class::create(), kHintZ);
    hint_->Hint_main();
    globals().help_level = hint_->handle();

    for (const Level& level : kLevels) {
        const int n = level.number;
        auto button = eng::Sprite::create("Level_Main_" + std::to_string(n) + ".png");
        button->setOpacity(kDimmed);
        // With four places to a page, level 6 gets index (6 - 1) % 4 = 1, the place {487, 783}; on
        // page 2 its x becomes V + 487.
        const eng::Vec2 cell = kGrid[(n - 1) % kButtonsPerPage];
        button->setPosition((pageOf(n) - 1) * V + cell.x, cell.y);
        buttons_[n - 1] = pages_->addChild(std::move(button), 0);
    }

    auto next = eng::Sprite::create("setting_Next.png");
    next->setPosition(visibleMap(kNextAt.x, kNextAt.y));
    next->setOpacity(kOpen);
    next_ = addChild(std::move(next), 0);
    auto previous = eng::Sprite::create("setting_Previous.png");
    previous->setPosition(visibleMap(kPreviousAt.x, kPreviousAt.y));
    previous->setOpacity(kDimmed);
    previous_ = addChild(std::move(previous), 0);

    // If levels 1, 2 and 7 are open, the count is 3 and the page is that of level 3. With none
    // open, page 1 stays as set up above.
    openCount_ = 0;
    for (const Level& level : kLevels) {
        if (eng::Store::shared().intFor(phaseDoneKey(level.number)) == 1) {
            buttons_[level.number - 1]->setOpacity(kOpen);
            ++openCount_;
        }
    }
    // The count of open levels picks the page, not the highest open level.
    if (openCount_ >= 1) showPage(pageOf(openCount_));

    auto home = eng::Sprite::create("setting_Home.png");
    home->setPosition(visibleMapTop(kHomeAt.x, kHomeAt.y));
    home_ = addChild(std::move(home), 0);
    // A draw of 0.5 gives a rest of 0.5 + 0.5 * 0.5 = 0.75 seconds, and since it is drawn while
    // the sequence is built, each round lasts the same 1.75 seconds.
    home_->runAction(repeatForever(sequence(easeBackInOut(scaleTo(kPulse, kPulseScale)),
                                            easeBackInOut(scaleTo(kPulse, 1.0f)),
                                            delay(kPulseRest + kPulseRestSpread * eng::random::unit()))));

    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) { keyReleased(code); };
    addKeyListener(std::move(keys));

    // Serves as a timer: touches are ignored until this action has finished, so the background
    // must not be given a lasting one.
    background_->runAction(delay(kStartLock));
    addAdPlaceholder(this);
    return true;
}

// Jumps without a slide, setting the place outright: page 3 puts the layer two page widths left of
// its offset.
void LevelScreen::showPage(int page) {
    page_ = page;
    showArrows();
    const eng::Vec2 offset = gameLayerOffset();
    pages_->setPosition(offset.x - (page - 1) * pageWidth_, offset.y);
}

// The pages slide a visible width; the arrow that led to the first or the last page dims.
void LevelScreen::turnPage(int by) {
    eng::Sprite* arrow = by > 0 ? next_ : previous_;
    helper_class::Tap_sound();
    helper_class::Scale_in_out_once(arrow);
    // The move is relative, so it lands on a page only if it starts from one; a slide cut short
    // here would leave the pages shifted. There is no range check either: the caller must make
    // sure that the page exists, which it does by the arrow's opacity.
    pages_->stopAllActions();
    pages_->runAction(moveBy(kPageMove, {-by * pageWidth_, 0}));
    page_ += by;
    showArrows();
    setToucheOff(kArrowGate);
}

// Also decides what the arrows do, as a touch on one that is not at kOpen is refused; call it
// after each change of page_.
void LevelScreen::showArrows() {
    previous_->setOpacity(page_ > 1 ? kOpen : kDimmed);
    next_->setOpacity(page_ < kPages ? kOpen : kDimmed);
}

void LevelScreen::onTouchesBegan(const std::vector<eng::Touch>& touches) {
    if (touches.empty()) return;
    if (globals().isReviewRunning || background_->numberOfRunningActions() > 0) return;
    const eng::Vec2 p = scenePoint(touches.front());
    // The pages layer moves, so the touch is converted into its space; a button on page 2 can then
    // be hit only where it currently appears.
    const eng::Vec2 inPage = pages_->convertToNodeSpace(touches.front().location);

    if (hits(home_, p)) {
        listener_->setEnabled(false);  // for good: the screen is leaving
        // Drops a timer of this name that is still pending, so that it cannot run while the scene
        // fades out.
        unschedule("setTouche");
        helper_class::Tap_sound();
        helper_class::Scale_in_out_once(home_);
        home_->runAction(sequence(scaleTo(kPress, kPulseScale), scaleTo(kPress, 1.0f)));
        replaceSceneByName("Main_Scrren", kFade);
        return;
    }
    // A dimmed arrow at the first or last page and a closed level refuse the touch.
    for (auto [arrow, by] : {std::pair{next_, +1}, std::pair{previous_, -1}}) {
        if (!hits(arrow, p)) continue;
        if (arrow->opacity() == kOpen)
            turnPage(by);
        else
            refuseTouch(arrow);
        // An arrow that was hit ends the handling even when refused, so a level button beneath it
        // does not react.
        return;
    }
    for (const Level& level : kLevels) {
        const int n = level.number;
        eng::Sprite* button = buttons_[n - 1];
        if (!hits(button, inPage)) continue;
        if (button->opacity() != kOpen) {
            refuseTouch(button);
            return;
        }
        helper_class::Scale_in_out_once(button);
        // The hint is a child of the pages layer like the buttons, so the position needs no
        // conversion.
        hint_->parti_main(button->position(), 0);
        // Navigate reads this number only when its timer fires; the level gate covers the same
        // half second, holding off a touch that would replace it.
        globals().which_phase = n;
        scheduleOnce([this] { Navigate(); }, kNavigateAfter, "Navigate");
        setToucheOff(kLevelGate);
        return;
    }
}

// A number that matches no level leaves the screen as it is.
void LevelScreen::Navigate() {
    if (const Level* level = findLevel(globals().which_phase)) replaceSceneByName(level->firstScene, kFade);
}

// Unlike touches, the back key does not wait for the start lock.
void LevelScreen::keyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack || globals().isReviewRunning) return;
    replaceSceneByName("Main_Scrren");
}

WG_REGISTER_SCENE(LevelScreen)
