/*
 * Carries the application through launch, background, foreground and window changes, and turns the
 * two sound switches into audio volumes. Launch resets the globals and fits the layout first, then
 * prepares and reads back the saved switches, and runs the splash scene last, so the scene finds
 * all of it in place. A volume depends on a switch in the globals and on the file-level covered
 * flag, which the static methods share without an instance. The switch helpers leave their key
 * unflushed, so their callers must flush.
 */
#include "app/game_application.h"

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/levels.h"
#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/store/store.h"

namespace {

constexpr float kMusicVolumeOn = 0.1f;
constexpr float kEffectsVolumeOn = 0.5f;
constexpr const char* kBackgroundMusic = "bg_sound.mp3";
constexpr int kPlayLayerTag = 6470;

// Kept apart from the switches, so covering the game never alters what is saved or shown as
// switched on.
bool covered = false;

// Runs again for each dump, so it shows the values of that moment. The atomic flag is loaded into
// a plain bool for the JSON.
nlohmann::json globalsJson() {
    const GameGlobals& g = globals();
    return {
        {"which_phase", g.which_phase},
        {"Which_Char", g.Which_Char},
        {"Which_Char_Shaving", g.Which_Char_Shaving},
        {"isMusicOn", g.isMusicOn},
        {"isSoundOn", g.isSoundOn},
        {"isReviewRunning", g.isReviewRunning},
        {"isShareRunning", g.isShareRunning.load()},
    };
}

// Script and test points are play-layer design points: through the running scene's play layer when
// it has one, else through the game-layer offset; the scene's own placement (fitScene) applies.
eng::Vec2 designToWorld(eng::Vec2 design) {
    eng::Scene* scene = eng::Stage::shared().runningScene();
    if (!scene) return design + gameLayerOffset();
    if (!scene->children().empty()) {
        eng::Node* sceneLayer = scene->children().front().get();
        if (eng::Node* play = sceneLayer->childByTag(kPlayLayerTag)) return play->convertToWorldSpace(design);
        // With no play layer to convert through, the offset that layer would have supplied is
        // added by hand.
        return sceneLayer->convertToWorldSpace(design + gameLayerOffset());
    }
    return scene->convertToWorldSpace(design + gameLayerOffset());
}

// The saved keys a launch sets, not yet written: the launch writes them all at once.
void prepareSavedState() {
    eng::Store& store = eng::Store::shared();
    // Set outside the first-launch block, so a ratio saved by an earlier run does not carry over.
    store.setFloat(kKeyAdScaleRatio, 1.0f);
    // The flag is set inside the block, so the defaults are written once and later launches keep
    // the saved switches and opened levels.
    if (!store.boolFor(kKeyFirstLaunch)) {
        store.setBool(kKeyFirstLaunch, true);
        store.setBool(kKeyMusicOn, true);
        store.setBool(kKeySoundOn, true);
        store.setInt(kKeyReviewCancle, 0);
        // This zeroes level 1 as well; the write after the block opens it again, so that write
        // must stay last.
        for (const Level& level : kLevels) store.setInt(phaseDoneKey(level.number), 0);
    }
    // Level 1 is always open; no other level is ever closed here.
    store.setInt(phaseDoneKey(1), 1);
}

// A switch, its saved key (not yet written) and its volume (none while an advertisement covers the game).
void switchMusic(bool on) {
    globals().isMusicOn = on;
    eng::Store::shared().setBool(kKeyMusicOn, on);
    // While covered, the switch is still recorded but the volume stays 0; restoreVolumes applies
    // it on uncovering.
    eng::Audio::shared().setBackgroundMusicVolume(on && !covered ? kMusicVolumeOn : 0.0f);
}

void switchSound(bool on) {
    globals().isSoundOn = on;
    eng::Store::shared().setBool(kKeySoundOn, on);
    eng::Audio::shared().setEffectsVolume(on && !covered ? kEffectsVolumeOn : 0.0f);
}

}  // namespace

GameApplication::GameApplication(Hosts hosts) : hosts_(std::move(hosts)) {}

bool GameApplication::applicationDidFinishLaunching() {
    eng::Stage& stage = eng::Stage::shared();
    resetGlobals();
    // Cleared before switchMusic and switchSound read it, or a new launch in the same process
    // could start silent.
    covered = false;
    fitScreen();
    if (hosts_.install) hosts_.install();

    stage.setDumpSection("globals", globalsJson);
    stage.setDumpSection("layout", layoutJson);
    for (const auto& [name, section] : hosts_.dumpSections) stage.setDumpSection(name, section);
    eng::setDesignPointMapper(designToWorld);

    prepareSavedState();
    eng::Store& store = eng::Store::shared();
    // Passing the saved value back through the switch brings the global and the volume in line
    // with it in one step.
    switchMusic(store.boolFor(kKeyMusicOn));
    switchSound(store.boolFor(kKeySoundOn));
    // Everything the launch set goes to disk in one commit.
    store.flush();

    std::unique_ptr<eng::Scene> splash = eng::SceneRegistry::shared().create("SplashScreen");
    if (!splash) {
        eng::log::error("the splash screen is not part of this build");
        splash = eng::Scene::create();
    }
    stage.runWithScene(std::move(splash));
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    eng::Stage::shared().pause();
    muteVolumes();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Stage::shared().resume();
    // Does nothing while the game is covered, so coming back behind an advertisement stays silent.
    restoreVolumes();
}

void GameApplication::applicationDidChangeFrameSize() {
    // A reference to the live layout, which fitScreen replaces: the share has to be worked out
    // before that call.
    const ScreenFit& before = layout();
    const float height = eng::Stage::shared().frameSize().height;
    // A banner of 100 on a window 1000 high has a share of 0.1, so a new height of 1500 gives it
    // 150. A height of 0 yields no banner instead of a division by zero.
    const float share =
        before.CurscreenSize.height > 0 ? before.bannerHeight / before.CurscreenSize.height : 0;
    fitScreen(share * height);
}

void GameApplication::setMusicStatus(float on) {
    switchMusic(on != 0);
    eng::Store::shared().flush();
}

void GameApplication::setSoundStatus(float on) {
    switchSound(on != 0);
    eng::Store::shared().flush();
}

void GameApplication::playMusicIfSilent() {
    eng::Audio& audio = eng::Audio::shared();
    // The switch is not consulted: the volume alone decides whether the music is heard.
    if (!audio.isBackgroundMusicPlaying()) audio.playBackgroundMusic(kBackgroundMusic, true);
}

void GameApplication::restoreVolumes() {
    // Switched off (both switches move together), everything stays at 0.
    if (!globals().isMusicOn || covered) return;
    eng::Audio::shared().setBackgroundMusicVolume(kMusicVolumeOn);
    eng::Audio::shared().setEffectsVolume(kEffectsVolumeOn);
}

void GameApplication::muteVolumes() {
    eng::Audio::shared().setBackgroundMusicVolume(0);
    eng::Audio::shared().setEffectsVolume(0);
}

void GameApplication::setCovered(bool on) {
    // Set before the volumes change, because restoreVolumes returns early while the flag is true.
    covered = on;
    if (on) {
        muteVolumes();
    } else {
        restoreVolumes();
    }
}

bool GameApplication::isCovered() {
    return covered;
}
