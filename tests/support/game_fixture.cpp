/*
 * Runs one headless game per test on a temporary data folder. SetUp makes the folder, the options
 * and a first runner; launch() builds a new runner from the options and hosts as they then stand,
 * so tests change those, or preset the store, before calling it. Input goes through that runner,
 * while most queries read the engine's shared stage and audio or search the running scene.
 * TearDown can save the recorded input, then drops the runner and the folder.
 */
#include "tests/support/game_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/game_application.h"
#include "engine/core/stage.h"
#include "host/game_hosts.h"
#include "tests/support/level_play.h"

namespace fs = std::filesystem;

void GameFixture::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "whirligo-test-XXXXXX").string();
    // mkdtemp fills in the trailing X's inside the string's own buffer, so `made` points into
    // `pattern` and is copied to dataDir_ before the string goes. On failure dataDir_ stays empty
    // and TearDown removes nothing.
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr) << "cannot make a temporary folder";
    dataDir_ = made;
    options_ = eng::RunOptions{};
    options_.headless = true;
    options_.windowSize = {640, 1136};
    options_.dataDir = dataDir_;
    if (const char* assets = std::getenv("WG_ASSETS")) options_.assetsDir = assets;
    options_.seed = 1;
    runner_ = makeRunner();
}

std::unique_ptr<eng::Headless> GameFixture::makeRunner() {
    // The lambda holds its own copy of the hosts function, so a later useHosts() reaches only a
    // runner made after it.
    return std::make_unique<eng::Headless>(options_, [hosts = hosts_] {
        return std::make_unique<GameApplication>(hosts ? hosts() : gameHosts());
    });
}

void GameFixture::TearDown() {
    // WG_RECORD_PLAYS=DIR writes each passing test's input as a runner script (the scripted plays
    // of the frame-time benchmark are recorded from the level tests this way).
    const char* plays = std::getenv("WG_RECORD_PLAYS");
    // TearDown also runs when SetUp failed fatally, so the runner can still be null here.
    if (plays && *plays && runner_ && !runner_->recording().empty() && !HasFailure()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names, which would read as folders:
        // "Workshop/WorkshopGates" with "KeepsTouchesOutUntilItEnds/Press" becomes
        // "Workshop_WorkshopGates.KeepsTouchesOutUntilItEnds_Press.wgs".
        for (char& c : name)
            if (c == '/') c = '_';
        std::ofstream(fs::path(plays) / (name + ".wgs")) << runner_->recording();
    }
    // The runner goes first, so the game is gone before its folder is deleted. The error code
    // keeps a failed removal from throwing.
    runner_.reset();
    std::error_code ec;
    if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
}

void GameFixture::presetStore(const std::function<void(eng::Store&)>& fill) {
    auto store = eng::Store::open(dataDir_);
    fill(*store);
    store->flush();
}

bool GameFixture::launch() {
    // Replaces the runner from SetUp. A second launch in one test uses the same data folder, so it
    // finds what the first one saved.
    runner_ = makeRunner();
    const bool ok = runner_->launch();
    EXPECT_TRUE(ok) << runner_->error();
    if (const char* plays = std::getenv("WG_RECORD_PLAYS"); ok && plays && *plays) runner_->startRecording();
    return ok;
}

bool GameFixture::startScene(const std::string& sceneClass) {
    if (!launch()) return false;
    const bool ok = runner_->start(sceneClass);
    EXPECT_TRUE(ok) << "unknown scene class " << sceneClass;
    return ok;
}

// An ASSERT here leaves only this function, so a caller that must not go on checks
// HasFatalFailure().
void GameFixture::launchToLevelList() {
    ASSERT_TRUE(launch());
    advance(3.2);  // splash -> home
    ASSERT_EQ(sceneClass(), "Main_Scrren");
    advance(2.6);  // home screen unlocked
    const eng::Node* play = findPicture("MS_Play.png");
    ASSERT_NE(play, nullptr);
    tapNode(play);
    advance(0.6);  // fade to the loading screen
    ASSERT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    advance(1.0);  // past the level list's start lock
}

eng::Vec2 GameFixture::designCentre(const eng::Node* node) const {
    return runner_->worldToDesign(node->worldBoundingBox().center());
}

void GameFixture::tapNode(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    runner_->tap(designCentre(node));
}

eng::Scene* GameFixture::scene() const {
    return eng::Stage::shared().runningScene();
}

int GameFixture::savedInt(const std::string& key) const {
    return eng::Store::open(dataDir_)->intFor(key);
}

eng::RecordingAudio& GameFixture::audio() const {
    // The reference cast throws std::bad_cast if the shared audio is not the recording one.
    return dynamic_cast<eng::RecordingAudio&>(eng::Audio::shared());
}

double GameFixture::now() const {
    return eng::Stage::shared().time();
}

int GameFixture::effectCount(const std::string& file, double since) const {
    int n = 0;
    for (const auto& e : audio().effects()) {
        // The small tolerance keeps an effect started exactly at `since` from being lost to
        // rounding.
        if (e.file == file && e.started >= since - 1e-9) ++n;
    }
    return n;
}

int GameFixture::audioCalls(const std::string& call) const {
    int n = 0;
    for (const auto& c : audio().calls()) n += c.call == call;
    return n;
}

int GameFixture::hostCalls(const std::string& method) const {
    int n = 0;
    for (const auto& c : host().calls()) {
        if (c.call == method) ++n;
    }
    return n;
}

unsigned GameFixture::lastEffect(const std::string& file) const {
    unsigned found = 0;
    // No early exit: a later record overwrites an earlier one, and 0 is left when none matches.
    for (const auto& e : audio().effects())
        if (e.file == file) found = e.id;
    return found;
}

void GameFixture::expectBackKeyStopsLoop(const std::string& file) {
    const unsigned loop = lastEffect(file);
    ASSERT_NE(loop, 0u) << file << " never started";
    ASSERT_TRUE(audio().playing(loop)) << file << " is not playing before the back key";
    back();
    // Read once back() has returned. A loop that ends 0.08 s later is silent by the check after
    // 0.1 s, yet still fails the 0.05 s limit below.
    const double left = now();
    ASSERT_EQ(sceneClass(), "Loading_Screen") << "the back key did not leave the level";
    advance(0.1);
    EXPECT_FALSE(audio().playing(loop)) << file << " follows the player out";
    const auto& stopped = audio().effect(loop)->stopped;
    ASSERT_TRUE(stopped.has_value()) << file;
    EXPECT_NEAR(*stopped, left, 0.05) << file << " stopped late";
}

eng::Node* GameFixture::findPicture(const std::string& picture) const {
    return LevelPlay::showing(picture);
}

// Gives null without a failure, which lets GatedStepsTest::watched() go on to search by picture.
eng::Node* GameFixture::findNamed(const std::string& name) const {
    return LevelPlay::find([&](const eng::Node& n) { return n.name() == name; });
}
