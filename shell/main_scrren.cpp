/*
 * Puts the title and two buttons on screen, plays their entrance, then keeps them pulsing while it
 * waits for a tap. init places the sprites at their starting states and queues everything by time:
 * the entrance ends by 1.25 s, first_effect starts the idle loops at 2 s and touch_true opens the
 * screen at 2.5 s. A tap that hits something sets touchLock_ again, so one response finishes
 * before the next begins. The play button hands over to the loading scene, and the music button
 * switches the sound in place.
 */
#include "shell/main_scrren.h"

#include "app/game_application.h"
#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "host/comman_bridge.h"
#include "shell/loading_screens.h"
#include "shell/scene_frame.h"

using namespace eng::act;

namespace {
constexpr int kHintZ = 1001;
constexpr int kButtonZ = 2;
constexpr eng::Vec2 kBackgroundAt{320, 568};
constexpr eng::Vec2 kTitleAt{320, 908};
constexpr eng::Vec2 kPlayFrom{900, 531}, kPlayTo{303, 531};
constexpr eng::Vec2 kMusicFrom{900, 77}, kMusicTo{567, 77};
constexpr const char* kMusicOn = "mainscreen_music_on.png";
constexpr const char* kMusicOff = "mainscreen_music_off.png";
constexpr float kIntroDelay = 0.5f, kMusicIntroDelay = 0.75f, kIntroMove = 0.5f;
constexpr float kFirstEffectAfter = 2.0f;
constexpr float kTitleSoundAfter = 0.5f;
constexpr float kUnlockAfter = 2.5f;
constexpr float kTitleTapLock = 3.0f, kMusicTapLock = 0.4f;
constexpr float kPress = 0.2f;
constexpr float kFade = 0.5f;
// Idle pulses: each starts after 0.8 s plus up to 0.2 s drawn once, so the three run out of step.
constexpr float kIdleStart = 0.8f, kIdleStartSpread = 0.2f;
constexpr float kPulse = 0.5f, kPulseScale = 0.9f;
constexpr float kTitleSwing = 10.0f;  // degrees either way

eng::Vec2 at(eng::Vec2 p) {
    return visibleMap(p.x, p.y);
}

eng::ActionPtr press() {
    return sequence(scaleTo(kPress, kPulseScale), scaleTo(kPress, 1.0f));
}

// Tests the box as it is at this moment, so the area that can be tapped shrinks and grows with the
// idle pulse.
bool hits(const eng::Node* node, eng::Vec2 p) {
    return node && node->boundingBox().containsPoint(p);
}
}  // namespace

// Borrows only the static wrap helper: this class is a plain eng::Layer, and its touches are held
// back by touchLock_ instead of by switching the listener off.
std::unique_ptr<eng::Scene> Main_Scrren::createScene() {
    return GatedLayer::wrap<Main_Scrren>();
}

bool Main_Scrren::init() {
    globals().which_phase = 1;

    hint_ = addChild(helper_class::create(), kHintZ);
    hint_->Hint_main();
    globals().help_main = hint_->handle();

    if (globals().isMusicOn) {
        eng::Audio::shared().playBackgroundMusic("bg_sound.mp3", true);
        GameApplication::setMusicStatus(globals().isMusicOn ? 1.0f : 0.0f);
        GameApplication::setSoundStatus(globals().isSoundOn ? 1.0f : 0.0f);
    }

    auto touches = eng::TouchListener::create();
    touches->onTouchesBegan = [this](const std::vector<eng::Touch>& t) { onTouchesBegan(t); };
    touches->onTouchesMoved = [](const std::vector<eng::Touch>&) {};
    touches->onTouchesEnded = [](const std::vector<eng::Touch>&) {};
    addTouchListener(std::move(touches));
    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) { keyReleased(code); };
    addKeyListener(std::move(keys));

    auto bg = eng::Sprite::create("mainscreen_Background.png");
    bg->setPosition(at(kBackgroundAt));
    addChild(std::move(bg), 0);
    auto character = eng::Sprite::create("MS_Char.png");
    character->setPosition(at(kBackgroundAt));
    addChild(std::move(character), 0);
    auto title = eng::Sprite::create("MS_Title.png");
    title->setPosition(at(kTitleAt));
    title->setScale(0);
    title_ = addChild(std::move(title), kButtonZ);
    auto play = eng::Sprite::create("MS_Play.png");
    play->setPosition(at(kPlayFrom));
    play_ = addChild(std::move(play), kButtonZ);
    auto music = eng::Sprite::create(globals().isMusicOn ? kMusicOn : kMusicOff);
    music->setPosition(at(kMusicFrom));
    music_ = addChild(std::move(music), kButtonZ);

    // The entrance starts from the states set above: the title grows from scale 0, and the buttons
    // slide in from x 900. The music button starts 0.25 s later and is the last to arrive, at 0.75
    // + 0.5 = 1.25 s.
    title_->runAction(sequence(delay(kIntroDelay), easeBackInOut(scaleTo(kIntroMove, 1.0f))));
    play_->runAction(sequence(delay(kIntroDelay), easeBackInOut(moveTo(kIntroMove, at(kPlayTo)))));
    music_->runAction(sequence(delay(kMusicIntroDelay), easeBackInOut(moveTo(kIntroMove, at(kMusicTo)))));

    scheduleOnce([this] { first_effect(); }, kFirstEffectAfter, "first_effect");
    runAction(
        sequence(delay(kTitleSoundAfter), callFunc([] { eng::Audio::shared().playEffect("title.mp3"); })));

    touchLock_ = true;
    scheduleOnce([this] { touch_true(); }, kUnlockAfter, "touch_true");
    addAdPlaceholder(this);
    return true;
}

// Has to start after the entrance, since both drive the title's scale. The start delay sits inside
// the repeated sequence and so recurs in each round: a button that drew 0.8 s repeats every 3.8 s
// and one that drew 1.0 s every 4.0 s, drifting a further 0.2 s apart each time.
void Main_Scrren::first_effect() {
    // Each sequence draws its own start delay once, so the three pulse out of step.
    auto start = [] { return delay(kIdleStart + kIdleStartSpread * eng::random::unit()); };
    title_->runAction(
        repeatForever(sequence(start(), scaleTo(kPulse, kPulseScale), scaleTo(kPulse, 1.0f), delay(1.0f),
                               rotateTo(kPulse, kTitleSwing), delay(0.5f), rotateTo(kPulse, -kTitleSwing),
                               delay(0.5f), rotateTo(kPulse, 0), delay(2.0f))));
    for (eng::Sprite* button : {play_, music_}) {
        button->runAction(repeatForever(
            sequence(start(), scaleTo(kPulse, kPulseScale), scaleTo(kPulse, 1.0f), delay(2.0f))));
    }
}

void Main_Scrren::onTouchesBegan(const std::vector<eng::Touch>& touches) {
    if (touches.empty() || touchLock_) return;
    // The buttons are direct children of this layer, so their boxes are in its space and the touch
    // must be brought there too. Further fingers in the same event are ignored.
    const eng::Vec2 p = convertToNodeSpace(touches.front().location);
    eng::Audio& audio = eng::Audio::shared();
    if (hits(play_, p)) {
        // No touch_true is scheduled in this branch, so the lock stays on through the fade and a
        // second tap cannot start another scene change.
        touchLock_ = true;
        audio.playEffect("particle_sparkle.mp3");
        hint_->parti_main(play_->position(), 0);
        play_->runAction(press());
        if (auto loading = createSceneByName("Loading_Screen")) {
            eng::Stage::shared().replaceSceneFade(kFade, std::move(loading));
        }
    } else if (hits(title_, p)) {
        touchLock_ = true;
        scheduleOnce([this] { touch_true(); }, kTitleTapLock, "touch_true");
        audio.playEffect("title.mp3");
        title_->runAction(press());
    } else if (hits(music_, p)) {
        touchLock_ = true;
        // The lock lasts as long as press(): 0.2 s down and 0.2 s back make 0.4 s. Keep the two in
        // step, or a quick second tap would start a second press on top of the first.
        scheduleOnce([this] { touch_true(); }, kMusicTapLock, "touch_true");
        audio.playEffect("tap button.mp3");
        music_->runAction(press());
        // Off only mutes; on also starts the music if it never started (launched with music off).
        const bool on = !globals().isMusicOn;
        music_->setPictureName(on ? kMusicOn : kMusicOff);
        GameApplication::setMusicStatus(on ? 1.0f : 0.0f);
        GameApplication::setSoundStatus(on ? 1.0f : 0.0f);
        if (on) GameApplication::playMusicIfSilent();
    }
}

void Main_Scrren::keyReleased(int keyCode) {
    // touchLock_ is not consulted here, so the back key works during the entrance as well.
    if (keyCode != eng::kKeyBack || globals().isReviewRunning) return;
    CommanBridge::getInstance()->showExitDialog();
}

WG_REGISTER_SCENE(Main_Scrren)
