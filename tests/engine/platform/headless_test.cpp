// The headless front-end in-process: input delivery, picture points, dumps, scripts and the monkey.
#include <cairo.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/platform/headless.h"
#include "engine/platform/host.h"
#include "engine/platform/monkey.h"
#include "engine/store/store.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

struct Event {
    std::string what;  // "began", "moved", "ended", "key-down", "key-up"
    Vec2 at;
    uint64_t frame;
    bool operator==(const Event&) const = default;
};

// What the probe application saw.
struct Seen {
    std::vector<Event> events;
    int background = 0, foreground = 0;
    bool errorOnTouch = false;
};
Seen seen;

class PictureNode : public Node {
  public:
    explicit PictureNode(std::string picture) : picture_(std::move(picture)) {}
    std::string pictureName() const override { return picture_; }
    const char* className() const override { return "PictureNode"; }

  private:
    std::string picture_;
};

class ProbeLayer : public Layer {
  public:
    const char* className() const override { return "ProbeLayer"; }
};

// The play layer's design points sit 10 points right and 20 up of world points.
constexpr Vec2 kOffset{10, 20};

PictureNode* addPicture(Node* parent, const std::string& pic, Vec2 at, Size size = {40, 40}) {
    auto n = std::make_unique<PictureNode>(pic);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setContentSize(size);
    n->setPosition(at);
    return parent->addChild(std::move(n));
}

std::unique_ptr<Scene> probeScene() {
    auto scene = Scene::create();
    auto* layer = scene->addChild(std::make_unique<ProbeLayer>());
    auto touches = TouchListener::create();
    auto note = [](const char* what) {
        return [what](const std::vector<Touch>& ts) {
            if (seen.errorOnTouch) log::error("probe: touched");
            for (auto& t : ts) seen.events.push_back({what, t.location, Stage::instance().frame()});
        };
    };
    touches->onTouchesBegan = note("began");
    touches->onTouchesMoved = note("moved");
    touches->onTouchesEnded = note("ended");
    layer->addTouchListener(std::move(touches));
    auto keys = KeyListener::create();
    keys->onKeyPressed = [](int k) {
        seen.events.push_back({"key-down", {float(k), 0}, Stage::instance().frame()});
    };
    keys->onKeyReleased = [](int k) {
        seen.events.push_back({"key-up", {float(k), 0}, Stage::instance().frame()});
    };
    layer->addKeyListener(std::move(keys));
    addPicture(layer, "ball.png", {100, 100});
    addPicture(layer, "ball.png", {300, 300}, {60, 60});  // drawn later: the front-most
    addPicture(layer, "ball.png", {500, 500})->setVisible(false);
    addPicture(layer, "ball.png", {550, 550})->setOpacity(0);
    addPicture(layer, "ball.png", {5000, 500});  // off screen
    addPicture(layer, "parts/bat.png", {200, 700});
    return scene;
}

const bool registered = SceneRegistry::instance().add("HeadlessProbe", probeScene);

class ProbeApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        setDesignPointMapper([](Vec2 p) { return p - kOffset; });
        Stage::instance().setDumpSection("globals", [] { return nlohmann::json{{"which_phase", 3}}; });
        Stage::instance().runWithScene(probeScene());
        return true;
    }
    void applicationDidEnterBackground() override { ++seen.background; }
    void applicationWillEnterForeground() override { ++seen.foreground; }
};

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = {};
        h = std::make_unique<Headless>(options(), [] { return std::make_unique<ProbeApp>(); });
        ASSERT_TRUE(h->launch()) << h->error();
    }
    void TearDown() override {
        h.reset();
        Stage::instance().setDumpSection("globals", {});
    }
    virtual RunOptions options() { return {}; }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (auto& e : seen.events) out.push_back(e.what);
        return out;
    }
    int run(const std::string& script, std::string* msg = nullptr) {
        std::string m;
        int code = h->runScript(script, &m);
        if (msg) *msg = m;
        return code;
    }
    std::unique_ptr<Headless> h;
};

TEST_F(HeadlessTest, TapIsDownThenUpOneFrameLaterAtTheMappedPoint) {
    h->tap({100, 200});
    ASSERT_EQ(kinds(), (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(seen.events[0].at, Vec2(90, 180));
    EXPECT_EQ(seen.events[1].at, Vec2(90, 180));
    EXPECT_EQ(seen.events[1].frame, seen.events[0].frame + 1);
}

TEST_F(HeadlessTest, DragMovesOncePerFrameAlongTheLine) {
    h->drag({10, 20}, {310, 620});
    ASSERT_EQ(seen.events.size(), 32u);
    EXPECT_EQ(seen.events.front().what, "began");
    EXPECT_EQ(seen.events.back().what, "ended");
    EXPECT_EQ(seen.events.back().at, Vec2(300, 600));
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(seen.events[i].what, "moved");
        EXPECT_EQ(seen.events[i].frame, seen.events[0].frame + i);
        EXPECT_NEAR(seen.events[i].at.x, 10 * i, 1e-3);
        EXPECT_NEAR(seen.events[i].at.y, 20 * i, 1e-3);
    }
    EXPECT_EQ(seen.events[31].frame, seen.events[0].frame + 31);
}

TEST_F(HeadlessTest, PhasesWithoutAWaitArriveInOneFrameInOrder) {
    h->down({50, 50});
    h->move({60, 60});
    h->up({70, 70});
    EXPECT_TRUE(seen.events.empty());
    h->frame();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(seen.events[0].frame, seen.events[2].frame);
    EXPECT_EQ(seen.events[2].at, Vec2(60, 50));
}

TEST_F(HeadlessTest, BackKeyAndAppEvents) {
    h->back();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"key-down", "key-up"}));
    EXPECT_EQ(seen.events[0].at.x, kKeyBack);
    h->background();
    h->background();  // already there
    h->foreground();
    h->foreground();
    EXPECT_EQ(seen.background, 1);
    EXPECT_EQ(seen.foreground, 1);
}

TEST_F(HeadlessTest, PictureCentresCountVisibleNodesOnScreenFromTheFront) {
    EXPECT_EQ(h->pictureCentre("ball.png"), Vec2(310, 320));
    EXPECT_EQ(h->pictureCentre("ball.png", 2), Vec2(110, 120));
    EXPECT_EQ(h->pictureCentre("ball.png", 3),
              std::nullopt);  // hidden, transparent and off-screen ones skipped
    EXPECT_EQ(h->pictureCentre("bat.png"), Vec2(210, 720));
    EXPECT_EQ(h->pictureCentre("parts/bat.png"), Vec2(210, 720));
    EXPECT_EQ(h->pictureCentre("other/bat.png"), std::nullopt);
    EXPECT_EQ(h->pictureCentre("ball.png", 0), std::nullopt);
}

TEST_F(HeadlessTest, DumpHasTheRunnersKeysAndTheGamesSections) {
    h->wait(0.5);
    Store::shared().setInt("Level", 4);
    Host::shared().call("showExitPop");
    nlohmann::json d = h->dump();
    for (const char* key : {"scene", "time", "frame", "globals", "layout", "store", "audio", "host", "tree"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d["scene"], "ProbeLayer");
    EXPECT_EQ(d["frame"], 30);
    EXPECT_NEAR(d["time"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(d["globals"]["which_phase"], 3);
    EXPECT_EQ(d["layout"], nlohmann::json::object());
    EXPECT_EQ(d["store"]["Level"], 4);
    EXPECT_EQ(d["host"][0]["call"], "showExitPop");
    EXPECT_EQ(d["tree"]["class"], "Scene");
    EXPECT_EQ(d["tree"]["children"][0]["class"], "ProbeLayer");
    EXPECT_TRUE(d["audio"].contains("effects"));
}

TEST_F(HeadlessTest, ScriptResultsAndMessages) {
    struct Case {
        std::string script;
        int code;
        const char* message;  // part of it
    };
    const Case cases[] = {
        {"wait 0.1\n\n# a comment\n   \ntap 1 2\n", 0, ""},
        // Refused before the line is split: far too long a line, or a word.
        {"wait 1\ntap " + std::string(5000, '1') + " 2", 2, "line 2: the line is longer than 4096 bytes"},
        {"tap @" + std::string(2000, 'a') + ".png", 2, "a word is longer than 1024 bytes"},
        {std::string("wait 1\0", 7), 2, "expected a number (seconds), found '1\\x00'"},
        {std::string("tap 1 2\0\0", 9), 2, "found '2\\x00\\x00'"},
        // File names stay inside their folders.
        {"shot /tmp/frame.png", 2, "'/tmp/frame.png' is not a file name inside the current folder"},
        {"dump shots/../../state.json", 2, "not a file name inside the current folder"},
        {"expect file ../saved_state.sqlite", 2, "not a file name inside the data folder"},
        {"jump 1 2", 2, "line 1: unknown command 'jump'"},
        // Binary garbage and broken UTF-8 are shown as bytes; good UTF-8 as written.
        {"ju\x01mp\xff\xc3 1", 2, "unknown command 'ju\\x01mp\\xff\\xc3'"},
        {"wait caf\xc3\xa9", 2, "found 'caf\xc3\xa9'"},
        {"wait 1234567890123456789012345678901234567890123456789012345678901234567890x", 2,
         "found '123456789012345678901234567890123456789012345678901234567890...'"},
        {"wait 1\n# c\ntap 10\n", 2, "line 3: missing number"},
        {"wait soon", 2, "line 1: expected a number"},
        {"drag 1 2 3 4 fast", 2, "expected a number"},
        {"wait 1e300", 2, "wait needs a time from 0"},
        {"wait -1", 2, "wait needs a time from 0"},
        {"drag 1 2 3 4 -1", 2, "drag needs a time from 0"},
        {"tap 1 2 3", 2, "unexpected '3'"},
        {"store k int x", 2, "'x' is not a int"},
        {"store k colour 1", 2, "unknown type 'colour'"},
        {"expect weather sunny", 2, "unknown expectation"},
        {"expect scene Nope", 1, "line 1: expect scene Nope: found ProbeLayer"},
        {"store k int 5\nexpect key k 6", 1, "line 2: expect key k 6: found 5"},
        {"store k int 5\nexpect key k 5.0", 0, ""},
        {"store f float 0.1\nexpect key f 0.1", 0, ""},
        {"store b bool true\nexpect key b 1\nexpect key b true", 0, ""},
        {"store b bool false\nexpect key b true", 1, "found false"},
        {"store b bool true\nexpect key b maybe", 2, "not a bool"},
        {"store s string two words\nexpect key s two words", 0, ""},
        {"expect key never_saved 0", 1, "found nothing saved"},
        {"expect file nope.txt", 1, "expect file nope.txt: not found"},
        {"tap @nothing.png", 2, "no visible node on screen shows picture 'nothing.png'"},
        {"tap @ball.png#9", 2, "'ball.png' #9"},
        {"tap @ball.png#0", 2, "'@ball.png#0'"},
        {"tap @ball.png#99999999999999999999", 2, "'@ball.png#99999999999999999999'"},
        {"up 1 1", 2, "up without a touch down"},
        {"start NoSuchScene", 2, "no scene class 'NoSuchScene'"},
        {"start HeadlessProbe\nexpect scene ProbeLayer", 0, ""},
    };
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(run(c.script, &msg), c.code) << c.script << "\n" << msg;
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.script << "\n" << msg;
    }
}

TEST_F(HeadlessTest, ABadLineStopsTheScriptBeforeAnythingRuns) {
    EXPECT_EQ(run("store a int 1\nwait 1\nbogus"), 2);
    EXPECT_FALSE(Store::shared().contains("a"));
    EXPECT_EQ(Stage::instance().frame(), 0u);
}

TEST_F(HeadlessTest, ScriptPointsMayBePictures) {
    ASSERT_EQ(run("tap @ball.png#2\ndrag @ball.png @bat.png 0.1"), 0);
    ASSERT_EQ(seen.events.size(), 2u + 1 + 6 + 1);
    EXPECT_EQ(seen.events[0].at, Vec2(100, 100));
    EXPECT_EQ(seen.events[2].at, Vec2(300, 300));
    EXPECT_EQ(seen.events.back().at, Vec2(200, 700));
}

// Runs in its data folder, where the script's shots and dumps then land too.
class HeadlessDataTest : public HeadlessTest {
  protected:
    void SetUp() override {
        fs::remove_all(dir);
        HeadlessTest::SetUp();
        home = fs::current_path();
        fs::current_path(dir);
    }
    RunOptions options() override {
        RunOptions o;
        o.dataDir = dir.string();
        o.windowSize = {320, 568};
        o.seed = 42;
        o.online = true;
        return o;
    }
    void TearDown() override {
        fs::current_path(home);
        HeadlessTest::TearDown();
        fs::remove_all(dir);
    }
    fs::path dir = fs::temp_directory_path() / ("wg-headless-" + std::to_string(::getpid()));
    fs::path home;
};

TEST_F(HeadlessDataTest, ShotSavesThePngAtTheWindowSize) {
    std::string file = (dir / "shot.png").string();
    ASSERT_EQ(run("shot shot.png"), 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 320);
    EXPECT_EQ(cairo_image_surface_get_height(png), 568);
    cairo_surface_destroy(png);
    std::string msg;
    EXPECT_EQ(run("shot no/such/folder/x.png", &msg), 2);
    EXPECT_NE(msg.find("line 1: cannot save the screenshot"), std::string::npos) << msg;
}

TEST_F(HeadlessDataTest, LaunchUsesTheDataFolderWindowSeedAndOnlineAnswer) {
    EXPECT_EQ(Stage::instance().frameSize(), Size(320, 568));
    EXPECT_EQ(fs::path(Stage::instance().writablePath()), fs::path(dir.string() + "/"));
    EXPECT_TRUE(Host::shared().isConnected());
    EXPECT_EQ(runOptions().seed, 42u);
    ASSERT_EQ(run("store Sound bool true"), 0);
    std::ofstream(dir / "photo.png") << "x";
    EXPECT_EQ(run("expect file photo.png"), 0);
    // A new launch in the same folder reads what was saved.
    h.reset();
    h = std::make_unique<Headless>(options(), [] { return std::make_unique<ProbeApp>(); });
    ASSERT_TRUE(h->launch());
    EXPECT_EQ(run("expect key Sound true"), 0);
}

TEST_F(HeadlessDataTest, LaunchRemovesWhatInterruptedPhotoSavesLeft) {
    for (const char* name : {"Saved_Image.png.tmp-a1B2c3", "Dressup_Main.png.tmp-XyZ789", "Dressup_Main.png",
                             "notes.tmp-abc", "Saved_Image.png.tmp-a1B2c3d4"})
        std::ofstream(dir / name) << "x";
    h.reset();
    h = std::make_unique<Headless>(options(), [] { return std::make_unique<ProbeApp>(); });
    ASSERT_TRUE(h->launch());
    EXPECT_FALSE(fs::exists(dir / "Saved_Image.png.tmp-a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / "Dressup_Main.png.tmp-XyZ789"));
    EXPECT_TRUE(fs::exists(dir / "Dressup_Main.png"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-abc")) << "not a name the photo saves make";
    EXPECT_TRUE(fs::exists(dir / "Saved_Image.png.tmp-a1B2c3d4"));
}

TEST_F(HeadlessDataTest, DumpsKeepSavedStringsThatAreNotUtf8) {
    // A saved string is whatever bytes were written (a damaged save, a script's value).
    std::string file = (dir / "dump.json").string();
    std::string msg;
    ASSERT_EQ(run("store name string ab\xff\xfe\ndump dump.json", &msg), 0) << msg;
    std::ifstream in(file);
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["store"]["name"], "ab\xef\xbf\xbd\xef\xbf\xbd");
}

TEST_F(HeadlessTest, TheMonkeyReplaysTheSameRunFromTheSameSeed) {
    auto once = [&](uint64_t seed) {
        seen = {};
        EXPECT_TRUE(h->launch());
        MonkeyResult r = runMonkey(*h, 60, seed);
        EXPECT_TRUE(r.passed) << r.failure;
        EXPECT_EQ(r.events, 60);
        EXPECT_EQ(r.scenes, std::vector<std::string>{"ProbeLayer"});
        return seen.events;
    };
    auto first = once(7);
    EXPECT_GT(first.size(), 60u);
    EXPECT_EQ(once(7), first);
    EXPECT_NE(once(8), first);
}

TEST_F(HeadlessTest, TheMonkeysScriptReplaysItsRunFromItsPreludeAndStartScene) {
    MonkeyOptions o;
    o.events = 150;
    o.seed = 3;
    o.prelude = "store Level int 4\nstore name string O'Brien two\n";
    o.startClass = "HeadlessProbe";
    MonkeyResult r = runMonkey(*h, o);
    ASSERT_TRUE(r.passed) << r.failure;
    const auto events = seen.events;
    const uint64_t frame = Stage::instance().frame();
    ASSERT_GT(events.size(), 150u);
    EXPECT_EQ(r.visits.size(), 1u);
    EXPECT_EQ(r.visits[0].scene, "ProbeLayer");
    EXPECT_NEAR(r.visits[0].seconds, static_cast<double>(r.frames) / 60, 1e-6);

    seen = {};
    ASSERT_TRUE(h->launch());
    std::string msg;
    ASSERT_EQ(run(r.script, &msg), 0) << msg;
    EXPECT_EQ(seen.events, events);
    EXPECT_EQ(Stage::instance().frame(), frame);
    EXPECT_EQ(Store::shared().stringFor("name"), "O'Brien two");
}

TEST_F(HeadlessTest, TheMonkeyFailsOnAnErrorTheGameLogs) {
    seen.errorOnTouch = true;
    MonkeyResult r = runMonkey(*h, 50, 1);
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("probe: touched"), std::string::npos) << r.failure;
    EXPECT_LT(r.events, 50);
    // Its script ends with the event that failed, and replays the run up to there.
    EXPECT_NE(r.script.find(log::format("# failed at event %d", r.events)), std::string::npos) << r.script;
    const auto events = seen.events;
    ASSERT_TRUE(h->launch());
    seen.events.clear();
    int errors = 0;
    log::setSink([&](log::Level level, const std::string&) { errors += level == log::Level::Error; });
    EXPECT_EQ(run(r.script), 0);
    log::setSink({});
    EXPECT_EQ(seen.events, events);
    EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace eng
