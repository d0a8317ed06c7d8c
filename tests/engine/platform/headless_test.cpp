// The headless front-end in-process: input delivery, picture points, dumps, scripts and the monkey.
#include <cairo.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/platform/headless.h"
#include "engine/platform/host.h"
#include "engine/platform/monkey.h"
#include "engine/platform/recorder.h"
#include "engine/platform/run.h"
#include "engine/store/store.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Drives the headless front-end inside the test process with a small probe scene whose listeners
// append touches and keys, with point and frame number, to one shared record, which the tests
// compare with what they asked for. The fixture clears that record, then launches; its subclasses
// add a data folder or the recording of a run played by hand. The front-end takes design points
// while the record holds world points, 10 and 20 less. Replay tests keep the record of a first
// run, launch again and demand equal entries, so the frame numbers have to match as well as the
// points.
struct Event {
    std::string what;  // "began", "moved", "ended", "key-down", "key-up"
    // The world point of a touch; for a key, x carries the key code and y is 0, so that one record
    // type keeps touches and keys in their common order.
    Vec2 at;
    uint64_t frame;
    // Compares kind, point and frame, the point without a tolerance: a replay that is one frame
    // late or has rounded a coordinate counts as different.
    bool operator==(const Event&) const = default;
};

// What the probe application saw.
struct Seen {
    std::vector<Event> events;
    int background = 0, foreground = 0;
    // While set, a touch callback of the probe logs an error before recording, which gives the
    // monkey a game error to stop on.
    bool errorOnTouch = false;
};
// Global because the scene's callbacks, built without access to the fixture, write to it. It
// outlives a launch, so whoever compares two runs has to clear it between them.
Seen seen;

// Reports a picture name without loading an image, so the tests need no asset files. Having no
// image to take a size from, it gets its content size from addPicture.
class PictureNode : public Node {
  public:
    explicit PictureNode(std::string picture) : picture_(std::move(picture)) {}
    std::string pictureName() const override { return picture_; }
    const char* className() const override { return "PictureNode"; }

  private:
    std::string picture_;
};

// Exists for its class name: the dump and `expect scene` report ProbeLayer as the scene, although
// the root node's own class is Scene.
class ProbeLayer : public Layer {
  public:
    const char* className() const override { return "ProbeLayer"; }
};

// The play layer's design points sit 10 points right and 20 up of world points.
constexpr Vec2 kOffset{10, 20};

// Anchors the node at its middle, so that `at` is the centre that pictureCentre should find
// whatever the size. The parent owns the node; the returned pointer is only borrowed.
PictureNode* addPicture(Node* parent, const std::string& pic, Vec2 at, Size size = {40, 40}) {
    auto n = std::make_unique<PictureNode>(pic);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setContentSize(size);
    n->setPosition(at);
    return parent->addChild(std::move(n));
}

// Builds the scene behind both the launch and `start HeadlessProbe`. The order of the pictures
// matters: of the two visible ball.png nodes, the one added later counts as number 1 and the
// earlier one as number 2.
std::unique_ptr<Scene> probeScene() {
    auto scene = Scene::create();
    auto* layer = scene->addChild(std::make_unique<ProbeLayer>());
    auto touches = TouchListener::create();
    // Makes one callback per phase. It keeps only the pointer to the phase name, which is fine for
    // string literals. A call with several touches adds one entry for each, all with the same
    // frame number.
    auto note = [](const char* what) {
        return [what](const std::vector<Touch>& ts) {
            if (seen.errorOnTouch) log::error("probe: touched");
            for (auto& t : ts) seen.events.push_back({what, t.location, Stage::shared().frame()});
        };
    };
    touches->onTouchesBegan = note("began");
    touches->onTouchesMoved = note("moved");
    touches->onTouchesEnded = note("ended");
    layer->addTouchListener(std::move(touches));
    auto keys = KeyListener::create();
    keys->onKeyPressed = [](int k) {
        seen.events.push_back({"key-down", {float(k), 0}, Stage::shared().frame()});
    };
    keys->onKeyReleased = [](int k) {
        seen.events.push_back({"key-up", {float(k), 0}, Stage::shared().frame()});
    };
    layer->addKeyListener(std::move(keys));
    addPicture(layer, "ball.png", {100, 100});
    addPicture(layer, "ball.png", {300, 300}, {60, 60});  // drawn later: the front-most
    // This picture and the next two share the name but must not be counted: one is hidden, one has
    // opacity 0 and one lies outside the screen. Making any of them visible on screen would shift
    // the #1 and #2 that the tests use.
    addPicture(layer, "ball.png", {500, 500})->setVisible(false);
    addPicture(layer, "ball.png", {550, 550})->setOpacity(0);
    addPicture(layer, "ball.png", {5000, 500});  // off screen
    addPicture(layer, "parts/bat.png", {200, 700});
    return scene;
}

// The initialiser does the registering, before a test runs, so that scripts and the monkey can
// start the scene by class name.
const bool registered = SceneRegistry::shared().add("HeadlessProbe", probeScene);

// The application under test. Its mapper has to be in place before input arrives, since taps,
// drags and the recorder tests' touches are given as design points.
class ProbeApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        // Design to world: (100, 200) becomes (90, 180). pictureCentre goes the other way, so the
        // node at world (300, 300) is reported at (310, 320).
        setDesignPointMapper([](Vec2 p) { return p - kOffset; });
        // Adds a section to the shared Stage, which outlives this application; the fixture's
        // TearDown takes it out again.
        Stage::shared().setDumpSection("globals", [] { return nlohmann::json{{"which_phase", 3}}; });
        Stage::shared().runWithScene(probeScene());
        return true;
    }
    void applicationDidEnterBackground() override { ++seen.background; }
    void applicationWillEnterForeground() override { ++seen.foreground; }
};

class HeadlessTest : public ::testing::Test {
  protected:
    // The record is cleared before the launch, so nothing from the previous test is left in it.
    // options() is called here and not in a constructor, where a subclass's override would not be
    // used yet.
    void SetUp() override {
        seen = {};
        h = std::make_unique<Headless>(options(), [] { return std::make_unique<ProbeApp>(); });
        ASSERT_TRUE(h->launch()) << h->error();
    }
    void TearDown() override {
        h.reset();
        // An empty function in place of the section's callback, so that later tests in this
        // process do not inherit the probe's "globals".
        Stage::shared().setDumpSection("globals", {});
    }
    virtual RunOptions options() { return {}; }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (auto& e : seen.events) out.push_back(e.what);
        return out;
    }
    // Runs a script on the current launch and returns its exit code: 0 when it ran through, 1 for
    // an expectation that did not hold, 2 for a line that is wrong or cannot be carried out.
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
    // The touch has to last into the next frame: a press and release within one frame would give
    // the game no step with the finger down.
    EXPECT_EQ(seen.events[1].frame, seen.events[0].frame + 1);
}

TEST_F(HeadlessTest, DragMovesOncePerFrameAlongTheLine) {
    // Without a time the drag takes 30 frames. World points run from (0, 0) to (300, 600), so each
    // move adds (10, 20), and the count is 1 down + 30 moves + 1 up = 32.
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
    // The release gets a frame of its own after the last move, 31 frames after the press, and does
    // not share frame 30.
    EXPECT_EQ(seen.events[31].frame, seen.events[0].frame + 31);
}

TEST_F(HeadlessTest, PhasesWithoutAWaitArriveInOneFrameInOrder) {
    h->down({50, 50});
    h->move({60, 60});
    h->up({70, 70});
    // down, move and up only queue their input. Nothing reaches the game until a frame runs, and
    // that one frame then delivers all three in the order given.
    EXPECT_TRUE(seen.events.empty());
    h->frame();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(seen.events[0].frame, seen.events[2].frame);
    EXPECT_EQ(seen.events[2].at, Vec2(60, 50));
}

TEST_F(HeadlessTest, BackKeyAndAppEvents) {
    h->back();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"key-down", "key-up"}));
    // The listener stored the key code in x, so this checks which key was pressed and not a
    // position.
    EXPECT_EQ(seen.events[0].at.x, kKeyBack);
    h->background();
    h->background();  // already there
    h->foreground();
    h->foreground();
    EXPECT_EQ(seen.background, 1);
    EXPECT_EQ(seen.foreground, 1);
}

TEST_F(HeadlessTest, PictureCentresCountVisibleNodesOnScreenFromTheFront) {
    // Number 1 is the front-most match, the 60 x 60 ball at world (300, 300), given back as a
    // design point so that it can be passed straight to tap.
    EXPECT_EQ(h->pictureCentre("ball.png"), Vec2(310, 320));
    EXPECT_EQ(h->pictureCentre("ball.png", 2), Vec2(110, 120));
    EXPECT_EQ(h->pictureCentre("ball.png", 3),
              std::nullopt);  // hidden, transparent and off-screen ones skipped
    // A bare file name matches a picture in any folder, while a name with a folder has to match
    // that folder too: parts/bat.png is found and other/bat.png is not. Counting starts at 1, so
    // number 0 finds nothing.
    EXPECT_EQ(h->pictureCentre("bat.png"), Vec2(210, 720));
    EXPECT_EQ(h->pictureCentre("parts/bat.png"), Vec2(210, 720));
    EXPECT_EQ(h->pictureCentre("other/bat.png"), std::nullopt);
    EXPECT_EQ(h->pictureCentre("ball.png", 0), std::nullopt);
}

TEST_F(HeadlessTest, DumpHasTheRunnersKeysAndTheGamesSections) {
    // Half a second at 60 frames a second is 30 frames. The launch itself runs none, so the dump
    // below shows frame 30 and time 0.5.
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
    // No layout section was set, yet the key is there with an empty object, so a reader of the
    // dump need not check for it.
    EXPECT_EQ(d["layout"], nlohmann::json::object());
    EXPECT_EQ(d["store"]["Level"], 4);
    EXPECT_EQ(d["host"][0]["call"], "showExitPop");
    EXPECT_EQ(d["tree"]["class"], "Scene");
    EXPECT_EQ(d["tree"]["children"][0]["class"], "ProbeLayer");
    EXPECT_TRUE(d["audio"].contains("effects"));
}

TEST_F(HeadlessTest, ScriptResultsAndMessages) {
    struct Case {
        // A std::string and not a C string, because some rows contain zero bytes: "wait 1\0" is
        // given with length 7 so that the zero is part of the word and shows up in the message.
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
        {"wait 0x10", 2, "expected a number (seconds), found '0x10'"},  // decimal only
        {"tap 0x1p4 2", 2, "found '0x1p4'"},
        {"wait 1.5e1\nwait 2.", 0, ""},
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
        {"launch 0 1136 1", 2, "window width must be a whole number from 1 to 4096, not '0'"},
        {"launch 640 16384 1", 2, "window height must be a whole number from 1 to 4096, not '16384'"},
        {"launch 640 1136.5 1", 2, "window height must be a whole number"},
        {"launch 640 1136 -3", 2, "seed must be a whole number"},
        {"launch 640 1136 18446744073709551616", 2, "seed must be a whole number"},
        {"launch 640 1136", 2, "missing seed"},
        {"launch 640 1136 1 fast", 2, "unexpected 'fast'"},
        {"store k int 7\nlaunch 320 568 18446744073709551615\nexpect key k 7\nexpect scene ProbeLayer", 0,
         ""},
    };
    // The rows share one fixture, and a value stored by one row can still be there in the next. A
    // row that expects a key therefore stores it first, and the row for a missing key uses a name
    // that no other row writes.
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(run(c.script, &msg), c.code) << c.script << "\n" << msg;
        // An empty expected message is found at position 0 of any text, so those rows check the
        // exit code alone.
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.script << "\n" << msg;
    }
}

// Seconds become whole frames by rounding: 4.1 x 60 falls just short of 246 in floating point, and
// a script's `wait 1.15` must run the 69 frames that its recording took.
TEST_F(HeadlessTest, WaitsAndDragsRunTheirSecondsInRoundedFrames) {
    struct Case {
        const char* script;
        uint64_t frames;
    };
    // The boundary lies at half a frame: 0.0083 x 60 = 0.498 gives no frame and 0.0084 x 60 =
    // 0.504 gives one.
    const Case cases[] = {
        {"wait 1.15", 69},
        {"wait 4.1", 246},
        {"wait 0.5", 30},
        {"wait 0.0083", 0},
        {"wait 0.0084", 1},
        {"wait 0", 0},
        {"drag 1 2 3 4 1.15", 1 + 69 + 1},  // down, one move a frame, up
    };
    for (const Case& c : cases) {
        // Both counters keep running from row to row, so differences are compared. The runner's
        // own count and the Stage's have to agree, or a wait would have counted frames that the
        // game did not step.
        const uint64_t before = h->framesRun(), stageBefore = Stage::shared().frame();
        std::string msg;
        ASSERT_EQ(run(c.script, &msg), 0) << c.script << ": " << msg;
        EXPECT_EQ(h->framesRun() - before, c.frames) << c.script;
        EXPECT_EQ(Stage::shared().frame() - stageBefore, c.frames) << c.script;
    }
    // The same rounding must hold for a direct call to wait, without a script in between.
    const uint64_t before = h->framesRun();
    h->wait(4.1);
    EXPECT_EQ(h->framesRun() - before, 246u);
}

TEST_F(HeadlessTest, ABadLineStopsTheScriptBeforeAnythingRuns) {
    // The faulty line is the last, after a store and a wait that are valid. The missing key and
    // frame 0 show that the whole script is checked before its first line takes effect.
    EXPECT_EQ(run("store a int 1\nwait 1\nbogus"), 2);
    EXPECT_FALSE(Store::shared().contains("a"));
    EXPECT_EQ(Stage::shared().frame(), 0u);
}

TEST_F(HeadlessTest, ScriptPointsMayBePictures) {
    ASSERT_EQ(run("tap @ball.png#2\ndrag @ball.png @bat.png 0.1"), 0);
    // The tap gives 2 entries; the drag of 0.1 s gives a down, 0.1 x 60 = 6 moves and an up, 10 in
    // all. Entry 2 is therefore the start of the drag, at the front-most ball.
    ASSERT_EQ(seen.events.size(), 2u + 1 + 6 + 1);
    EXPECT_EQ(seen.events[0].at, Vec2(100, 100));
    EXPECT_EQ(seen.events[2].at, Vec2(300, 300));
    EXPECT_EQ(seen.events.back().at, Vec2(200, 700));
}

// Runs in its data folder, where the script's shots and dumps then land too.
class HeadlessDataTest : public HeadlessTest {
  protected:
    // Starts from no folder at all; the launch creates it, which is why the current folder can be
    // changed only after the base SetUp.
    void SetUp() override {
        fs::remove_all(dir);
        HeadlessTest::SetUp();
        home = fs::current_path();
        fs::current_path(dir);
    }
    // Window size, seed and online answer differ from the runner's defaults, so a launch that
    // ignored an option would show.
    RunOptions options() override {
        RunOptions o;
        o.dataDir = dir.string();
        o.windowSize = {320, 568};
        o.seed = 42;
        o.online = true;
        return o;
    }
    void TearDown() override {
        // Leave the folder before it is deleted, or the process would be left with a current
        // folder that no longer exists and relative paths in later tests would fail.
        fs::current_path(home);
        HeadlessTest::TearDown();
        fs::remove_all(dir);
    }
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("wg-headless-" + std::to_string(::getpid()));
    fs::path home;
};

TEST_F(HeadlessDataTest, ShotSavesThePngAtTheWindowSize) {
    std::string file = (dir / "shot.png").string();
    ASSERT_EQ(run("shot shot.png"), 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    // cairo returns a surface even when the file is missing or unreadable, so the status has to be
    // looked at, not the pointer.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 320);
    EXPECT_EQ(cairo_image_surface_get_height(png), 568);
    cairo_surface_destroy(png);
    std::string msg;
    // A missing folder is not created for a shot: the command fails with code 2, and the message
    // names the script line.
    EXPECT_EQ(run("shot no/such/folder/x.png", &msg), 2);
    EXPECT_NE(msg.find("line 1: cannot save the screenshot"), std::string::npos) << msg;
}

TEST_F(HeadlessDataTest, LaunchUsesTheDataFolderWindowSeedAndOnlineAnswer) {
    EXPECT_EQ(Stage::shared().frameSize(), Size(320, 568));
    // The writable path has to end in a slash, and comparing fs::path values notices a missing
    // one.
    EXPECT_EQ(fs::path(Stage::shared().writablePath()), fs::path(dir.string() + "/"));
    EXPECT_TRUE(Host::shared().isConnected());
    EXPECT_EQ(runOptions().seed, 42u);
    ASSERT_EQ(run("store Sound bool true"), 0);
    std::ofstream(dir / "photo.png") << "x";
    EXPECT_EQ(run("expect file photo.png"), 0);
    // A new launch in the same folder reads what was saved.
    h.reset();
    // The old front-end was destroyed first on purpose: assignment alone would construct the new
    // one while the old still held the shared Stage and Store.
    h = std::make_unique<Headless>(options(), [] { return std::make_unique<ProbeApp>(); });
    ASSERT_TRUE(h->launch());
    EXPECT_EQ(run("expect key Sound true"), 0);
}

TEST_F(HeadlessDataTest, LaunchRemovesWhatInterruptedPhotoSavesLeft) {
    // The first two names are a .png name, then .tmp- and six characters, and have to go. The rest
    // must stay: a finished picture, a name without .png and one with eight characters at the end.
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
    // The last argument turns exceptions off, so a dump that is not valid JSON gives a discarded
    // value, which the next line reports as a test failure.
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    // Neither byte is valid UTF-8, and each becomes its own U+FFFD (EF BF BD); the "ab" before
    // them is kept.
    EXPECT_EQ(d["store"]["name"], "ab\xef\xbf\xbd\xef\xbf\xbd");
}

// A link placed in the folder, to a file, to a folder or to nothing yet, leads nowhere: shots and
// dumps are not written through it, and expect file does not find what it points to. The same
// where the kernel has no openat2 and the folder is walked one name at a time.
TEST_F(HeadlessDataTest, LinksInTheFoldersLeadNowhere) {
    // A sibling of the data folder, so that the relative link can reach it through "..".
    const fs::path outside = dir.string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "target.json") << "keep";
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_symlink(outside / "target.json", dir / "linkfile.json");
    fs::create_symlink("../" + outside.filename().string() + "/target.json", dir / "relative.json");
    fs::create_directory_symlink(outside, dir / "linkdir");
    fs::create_symlink(outside / "new.json", dir / "dangling.json");
    fs::create_directories(dir / "inside");
    struct Case {
        std::string line;
        int code;
    };
    // Order counts: the dump and the shot into inside/ come before the row that expects to find
    // ok.json there. Refused writes give code 2, while a file that is not found through a link is
    // a failed expectation, code 1.
    const Case cases[] = {
        {"dump linkfile.json", 2},         {"shot linkfile.json", 2},
        {"dump relative.json", 2},         {"dump linkdir/x.json", 2},
        {"shot linkdir/x.png", 2},         {"dump dangling.json", 2},
        {"shot dangling.json", 2},         {"expect file linkdir/secret.txt", 1},
        {"expect file linkfile.json", 1},  {"expect file dangling.json", 1},
        {"dump inside/./ok.json", 0},      {"shot inside/ok.png", 0},
        {"expect file inside/ok.json", 0}, {"expect file ./inside", 0},
    };
    for (bool openat2 : {true, false}) {
        useOpenat2(openat2);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line + (openat2 ? "" : " (walked)"));
            std::string msg;
            EXPECT_EQ(run(c.line, &msg), c.code) << msg;
            if (c.code) {
                EXPECT_NE(msg.find("(leads through a symbolic link)"), std::string::npos) << msg;
            }
        }
        // Emptied between the passes, so that the second way of opening files has to write ok.json
        // itself and cannot pass on what the first one left.
        fs::remove_all(dir / "inside");
        fs::create_directories(dir / "inside");
    }
    // The switch holds for the whole process, so it is set back for the tests that follow.
    useOpenat2(true);
    std::vector<std::string> left;
    // Looks at the folder from outside: a write that had followed linkdir or the dangling link
    // would have left x.json, x.png or new.json here.
    for (const auto& e : fs::directory_iterator(outside)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"secret.txt", "target.json"}));
    EXPECT_EQ((std::stringstream() << std::ifstream(outside / "target.json").rdbuf()).str(), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "linkfile.json")) << "nor replaced";
    fs::remove_all(outside);
}

TEST_F(HeadlessTest, TheMonkeyReplaysTheSameRunFromTheSameSeed) {
    // Each run begins with a cleared record and a new launch, so that the seed is the only thing
    // that differs. The frame number is part of an entry, so equal results mean equal timing too.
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
    // One monkey event can reach the game as several entries, a tap for example as a press and a
    // release, hence more entries than the 60 events.
    EXPECT_GT(first.size(), 60u);
    EXPECT_EQ(once(7), first);
    EXPECT_NE(once(8), first);
}

TEST_F(HeadlessTest, TheMonkeysScriptReplaysItsRunFromItsPreludeAndStartScene) {
    MonkeyOptions o;
    o.events = 150;
    o.seed = 3;
    // The name contains a quote and a space, which the script has to carry over unchanged, as the
    // last check of this test shows.
    o.prelude = "store Level int 4\nstore name string O'Brien two\n";
    o.startClass = "HeadlessProbe";
    MonkeyResult r = runMonkey(*h, o);
    ASSERT_TRUE(r.passed) << r.failure;
    const auto events = seen.events;
    // Read before the next launch, which starts the Stage's frame count again.
    const uint64_t frame = Stage::shared().frame();
    ASSERT_GT(events.size(), 150u);
    EXPECT_EQ(r.visits.size(), 1u);
    EXPECT_EQ(r.visits[0].scene, "ProbeLayer");
    // The run stays in one scene, so the time of its only visit is the whole run: its frames
    // divided by 60.
    EXPECT_NEAR(r.visits[0].seconds, static_cast<double>(r.frames) / 60, 1e-6);

    seen = {};
    ASSERT_TRUE(h->launch());
    std::string msg;
    ASSERT_EQ(run(r.script, &msg), 0) << msg;
    EXPECT_EQ(seen.events, events);
    EXPECT_EQ(Stage::shared().frame(), frame);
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
    // Clears the entries only. Resetting the whole record would also switch errorOnTouch off, and
    // the replay would no longer log the error it has to reproduce.
    seen.events.clear();
    int errors = 0;
    // The sink holds a reference to the local counter, so it is removed below before the counter
    // goes away. The replay still returns 0: a logged error fails the monkey but not a script.
    log::setSink([&](log::Level level, const std::string&) { errors += level == log::Level::Error; });
    EXPECT_EQ(run(r.script), 0);
    log::setSink({});
    EXPECT_EQ(seen.events, events);
    EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Plays the part of the window: input handed to the dispatcher between steps, each also given to
// the recorder, then what the game saw is replayed headless from the recording alone.
class RecorderTest : public HeadlessTest {
  protected:
    // The front-end is shut down first, then the recording is deleted.
    void TearDown() override {
        HeadlessTest::TearDown();
        fs::remove(file);
    }
    // The window's run: a seed and size the runner's defaults do not have, on the given saved state.
    void play(const std::vector<std::pair<std::string, StoreValue>>& saved) {
        // The front-end has to let go of the shared Stage and Store first, since prepareRun sets
        // them up for a run without it.
        h->close();
        seen = {};
        RunOptions o;
        o.windowSize = {320, 568};
        o.seed = 99;
        o.extra["level"] = "3";
        std::string err;
        ASSERT_TRUE(prepareRun(o, nullptr, nullptr, &err)) << err;
        // Saved values go in before the recorder begins, because the recording has to open with
        // the state that the game started from.
        for (auto& [k, v] : saved) Store::shared().set(k, v);
        ASSERT_TRUE(rec.open(file.string(), &err)) << err;
        rec.begin(o);
        auto app = std::make_unique<ProbeApp>();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        Dispatcher& d = Stage::shared().dispatcher();
        // Each step is reported to the recorder, which is how it learns the number of frames
        // between two inputs.
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i) {
                Stage::shared().step();
                rec.stepped();
            }
        };
        // Usable only after the application has launched, as that sets the mapper. The fractions
        // .25, .5 and .125 are exact in binary, so a replay can be compared without a tolerance.
        auto touch = [&](TouchPhase phase, Vec2 design) {
            Vec2 world = designPointToWorld(design);
            // The game and the recorder get the same world point, between two steps, just as the
            // game would receive it from a window.
            d.dispatchTouches(phase, {{0, world}});
            phase == TouchPhase::Began   ? rec.down(world)
            : phase == TouchPhase::Moved ? rec.move(world)
                                         : rec.up(world);
        };
        steps(3);
        touch(TouchPhase::Began, {100.25f, 200.5f});
        steps(2);
        // Two moves between the same two steps reach the game in one frame.
        touch(TouchPhase::Moved, {110, 210});
        touch(TouchPhase::Moved, {120.125f, 220});
        steps(1);
        touch(TouchPhase::Ended, {120.125f, 220});
        steps(4);
        d.dispatchKey(kKeyBack, true);
        d.dispatchKey(kKeyBack, false);
        rec.back();
        steps(2);
        app->applicationDidEnterBackground();
        rec.background();
        steps(3);
        app->applicationWillEnterForeground();
        rec.foreground();
        steps(1);
        touch(TouchPhase::Began, {300, 300});
        steps(1);
        // What a kill leaves: everything up to the last event, not the wait after it.
        killed = readAll(file);
        killedEvents = seen.events;
        steps(5);
        // Records the wait after the last event, 5 frames here; without it a replay would end at a
        // lower frame number than the play did.
        rec.finish();
        // Results are copied before the Stage is reset and the run ended, since the replay reuses
        // the same shared objects and clears the record.
        events = seen.events;
        background = seen.background;
        frame = Stage::shared().frame();
        store = Store::shared().entries();
        Stage::shared().reset();
        app.reset();
        endRun();
    }
    // Replays a script headless from the runner's defaults: seed 1, 640 x 1136, nothing saved.
    void replay(const std::string& script) {
        seen = {};
        // Launches with defaults that differ from the play's window and seed, so the script itself
        // has to bring 320 x 568 and 99.
        ASSERT_TRUE(h->launch());
        std::string msg;
        ASSERT_EQ(run(script, &msg), 0) << msg << "\n" << script;
    }

    fs::path file = fs::temp_directory_path() / ("wg-record-" + std::to_string(::getpid()) + ".wgs");
    Recorder rec;
    std::string killed;
    std::vector<Event> events, killedEvents;
    int background = 0;
    uint64_t frame = 0;
    std::map<std::string, StoreValue, std::less<>> store;
};

TEST_F(RecorderTest, APlayReplaysAtTheSameFramesWithTheSameSeedWindowAndSavedState) {
    struct Case {
        std::vector<std::pair<std::string, StoreValue>> saved;
        const char* says;
    };
    const Case cases[] = {
        {{}, "# started from a fresh data folder"},
        {{{"Which_Phase_Done_4", 1}, {"name", std::string("O'Brien two")}, {"volume", 0.25f}},
         "# started from the saved state in"},
    };
    for (const Case& c : cases) {
        play(c.saved);
        const std::string script = readAll(file);
        EXPECT_NE(script.find(c.says), std::string::npos) << script;
        EXPECT_NE(script.find("--level 3"), std::string::npos) << script;
        // Store lines appear exactly when something was saved: a fresh start must have none.
        EXPECT_EQ(script.find("store ") != std::string::npos, !c.saved.empty()) << script;
        // Press, two moves, release, back key down and up, and the second press, which is never
        // released.
        ASSERT_EQ(events.size(), 7u);

        replay(script);
        EXPECT_EQ(seen.events, events) << script;
        EXPECT_EQ(seen.background, background);
        EXPECT_EQ(Stage::shared().frame(), frame);
        EXPECT_EQ(Stage::shared().frameSize(), Size(320, 568));
        EXPECT_EQ(runOptions().seed, 99u);
        EXPECT_EQ(Store::shared().entries(), store);

        // The cut-off recording lacks only the final wait, so it still has to deliver the same
        // inputs at the same frames; the end frame is not compared.
        replay(killed);
        EXPECT_EQ(seen.events, killedEvents) << killed;
    }
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsRefusedWithItsReason) {
    const fs::path fifo = fs::temp_directory_path() / ("wg-record-fifo-" + std::to_string(::getpid()));
    // A named pipe exists and may be written to, but an ordinary blocking open for writing would
    // wait until somebody reads from it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        std::string file;
        const char* why;
    } cases[] = {
        {fs::temp_directory_path().string(), "Is a directory"},
        {"/no/such/folder/play.wgs", "No such file or directory"},
        // Nobody reads the pipe: refused at once instead of hanging.
        {fifo.string(), "cannot write the recording"},
    };
    for (const auto& c : cases) {
        Recorder r;
        std::string err;
        EXPECT_FALSE(r.open(c.file, &err)) << c.file;
        // A refused open leaves the recorder closed, and the message has to give both the path and
        // the reason.
        EXPECT_FALSE(r.isOpen());
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
    fs::remove(fifo);
}

}  // namespace
}  // namespace eng
