/*
 * Builds a scene from the photos the player made and handles its two buttons and the back key.
 * Photos are loaded in init; one still being decoded is watched by a timer that removes it if it
 * proves damaged, so a photo member may turn null after the scene is up. Touches count only while
 * no review is running and the background has no action left. The home button cuts the stored
 * level progress back to level 1 before changing the scene, while the back key leaves progress as
 * it is.
 */
#include "shell/game_over_scean.h"

#include <filesystem>

#include "app/game_application.h"
#include "app/globals.h"
#include "app/levels.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "host/comman_bridge.h"
#include "host/parental_gate.h"
#include "shell/loading_screens.h"

using namespace eng::act;

namespace {
// The player, table and trophy places are in the play layer's own coordinates; the two button
// places go through visibleMapTop first.
constexpr eng::Vec2 kPlayerAt{173, 139};
constexpr float kPlayerScale = 0.8f;
constexpr eng::Vec2 kTableAt{198, 125};
constexpr eng::Vec2 kTrophyAt{15, 91};
constexpr float kTrophyScale = 0.5f;
constexpr eng::Vec2 kMoreAt{557, 1052};
constexpr eng::Vec2 kHomeAt{86, 1052};
constexpr float kStartLock = 1.0f;
constexpr float kHomeAfter = 0.5f;
constexpr float kHomeGate = 0.5f;

// The box is in the coordinates of the node's parent, so the point must be given in that same
// space. A null node counts as not hit.
bool hits(const eng::Node* node, eng::Vec2 p) {
    return node && node->boundingBox().containsPoint(p);
}
}  // namespace

bool Game_Over_Scean::init() {
    eng::Audio::shared().playBackgroundMusic("bg_sound.mp3", true);
    GameApplication::setMusicStatus(globals().isMusicOn ? 1.0f : 0.0f);
    GameApplication::setSoundStatus(globals().isSoundOn ? 1.0f : 0.0f);
    globals().which_phase = 1;
    addGatedTouchListener();

    auto bg = eng::Sprite::create("DV_item_use_1_5.png");
    bg->setPosition(visibleCentre());
    background_ = addChild(std::move(bg), 0);
    auto play = eng::Layer::create();
    play->setPosition(gameLayerOffset());
    playLayer_ = addChild(std::move(play), 1, SceneFrame::kPlayLayerTag);
    hint_ = playLayer_->addChild(helper_class::create(), SceneFrame::kHintZ);
    hint_->Hint_main();

    // Either photo member may end up null here, and the scene still works without it.
    playerPhoto_ = addPhoto(kPlayerPhoto, kPlayerAt, kPlayerScale);
    auto table = eng::Sprite::create("TC_Table.png");
    table->setPosition(kTableAt);
    playLayer_->addChild(std::move(table));
    trophyPhoto_ = addPhoto(kTrophyPhoto, kTrophyAt, kTrophyScale);

    auto more = eng::Sprite::create("mainscreen_More.png");
    more->setPosition(visibleMapTop(kMoreAt.x, kMoreAt.y));
    more_ = addChild(std::move(more));
    auto home = eng::Sprite::create("Game_Over_Home.png");
    home->setPosition(visibleMapTop(kHomeAt.x, kHomeAt.y));
    home_ = addChild(std::move(home));

    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) { keyReleased(code); };
    addKeyListener(std::move(keys));
    // The delay does nothing but run: onTouchesBegan ignores touches while the background has a
    // running action, so any other action put on this sprite would block them too.
    background_->runAction(delay(kStartLock));
    addAdPlaceholder(this);
    return true;
}

// A photo the player made, from the writable folder; left out when the file is not there (the
// app's data partly cleared) or cannot be read, instead of showing a placeholder picture. The photo
// of this visit is in the picture cache from the moment it was taken, written to its file or not.
eng::Sprite* Game_Over_Scean::addPhoto(const char* file, eng::Vec2 at, float scale) {
    const std::filesystem::path path = std::filesystem::path(eng::Stage::shared().writablePath()) / file;
    std::error_code ec;
    // With the error code passed in, a failed file check does not throw but counts as no file.
    if (!eng::Pictures::isCached(path.string()) && !std::filesystem::is_regular_file(path, ec)) {
        eng::log::info("completion screen: no photo %s", path.string().c_str());
        return nullptr;
    }
    eng::PicturePtr picture = eng::Pictures::get(path.string());
    // A file that is no picture at all is known at once; a damaged body once it is decoded.
    if (!picture->isPending() && picture->isPlaceholder()) return nullptr;  // warned once already
    if (picture->isPending())
        schedule([this](float) { leaveOutDamagedPhotos(); }, 0, eng::kRepeatForever, 0, kPhotoCheck);
    auto photo = eng::Sprite::createWithPicture(std::move(picture));
    // The given place is the photo's corner, not its centre, so a change of scale leaves that
    // corner where it is.
    photo->setAnchorPoint({0, 0});
    photo->setScale(scale * layout().meanFactor());
    photo->setPosition(at);
    return playLayer_->addChild(std::move(photo));
}

// One pass covers both photos, so a single timer name is enough. It goes through pointers to the
// members so that a removed sprite is also cleared there; the timer ends once neither photo is
// pending.
void Game_Over_Scean::leaveOutDamagedPhotos() {
    bool decoding = false;
    for (eng::Sprite** photo : {&playerPhoto_, &trophyPhoto_}) {
        if (!*photo) continue;
        const eng::PicturePtr& picture = (*photo)->picture();
        if (picture->isPending()) {
            decoding = true;
        } else if (picture->isPlaceholder()) {
            (*photo)->removeFromParent();
            *photo = nullptr;
        }
    }
    if (!decoding) unschedule(kPhotoCheck);
}

void Game_Over_Scean::onTouchesBegan(const std::vector<eng::Touch>& touches) {
    if (touches.empty()) return;
    if (globals().isReviewRunning || background_->numberOfRunningActions() > 0) return;
    const eng::Vec2 p = scenePoint(touches.front());
    if (hits(home_, p)) {
        helper_class::Tap_sound();
        eng::Store& store = eng::Store::shared();
        for (const Level& level : kLevels) {
            store.setInt(phaseDoneKey(level.number), 0);
            store.flush();
        }
        // Must follow the loop, which has just closed this level along with the others; the level
        // screen shows a level as open when its stored value is 1.
        store.setInt(phaseDoneKey(1), 1);
        store.flush();
        setToucheOff(kHomeGate);
        // Has to come before runAction, or it would cancel the scene change queued there.
        stopAllActions();
        runAction(sequence(delay(kHomeAfter), callFunc([] { replaceSceneByName("Main_Scrren"); })));
    } else if (hits(more_, p)) {
        helper_class::Tap_sound();
        // The gate receives the opening of the app page as a callback, so it is not run directly
        // by the tap.
        ParentalGate::ask([] { CommanBridge::getInstance()->showMoreApps(); }, this);
    }
}

void Game_Over_Scean::keyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack || globals().isReviewRunning) return;
    replaceSceneByName("LevelScreen");
}

WG_REGISTER_SCENE(Game_Over_Scean)
