#include "engine/platform/monkey.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/platform/script_writer.h"

namespace eng {

namespace {

// The monkey's own generator, so that its choices do not disturb the game's random numbers.
class Dice {
  public:
    // The added constant keeps seed 0 from starting at state 0. Unsigned arithmetic wraps, so a
    // large seed is fine.
    explicit Dice(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t next() {
        // splitmix64: the same numbers on every machine and compiler.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(2, 12) is 2 + next() % 11. hi must not be below lo; with hi =
    // lo - 1 the divisor would be 0.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so 1 is not reached.
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }
    bool chance(int percent) { return range(1, 100) <= percent; }

  private:
    uint64_t s_;
};

std::atomic<int> gCurrentEvent{0};
// The script of the run in progress, for a crash handler.
std::atomic<const ScriptWriter*> gScriptWriter{nullptr};

constexpr float kDesignW = 640, kDesignH = 1136, kMargin = 60;
constexpr double kSlowFrame = 1.0;  // seconds of the main thread's time
constexpr float kCarry = 50;        // a carried object sits this far above the finger

// Shares of the events, in percent (they add up to 100). Aimed drags are a fifth: enough that a
// level's chain of drops gets made within a few hundred events, while taps, random drags and the
// back key still get most of the run.
constexpr int kTaps = 45, kRandomDrags = 20, kAimedDrags = 20, kBacks = 4, kBackgrounds = 4;

// A visible node showing a picture, as a box in design points.
struct Target {
    Rect box;
    bool picture;
};

// Counts time this thread spent on a processor, so waiting for the disk or for other programs does
// not add to it.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int monkeyCurrentEvent() {
    return gCurrentEvent.load();
}

bool writeMonkeyScriptSoFar(int fd) {
    const ScriptWriter* scriptWriter = gScriptWriter.load();
    if (!scriptWriter) return false;
    const std::string& text = scriptWriter->written();
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// One run of the monkey: its dice, the script that replays it, and what it has seen so far.
class MonkeyRun {
  public:
    MonkeyRun(Headless& h, const MonkeyOptions& o) : h_(h), o_(o), dice_(o.seed) {}
    MonkeyResult run();

  private:
    void writeHeader();
    // Fails the run on a slow frame or a logged error, and keeps each scene's time.
    void watch();
    void stopWatching();
    void noteFrame(double wall);
    void noteScene(double seconds);
    // The prelude script, then the scene to start from.
    void begin();
    void event();
    void randomDrag();
    // From somewhere on one picture to another: the finger carries what it picked up.
    void aimedDrag();
    void backgroundTrip();
    std::vector<Target> targets() const;
    const Target& pick(const std::vector<Target>& from);
    Vec2 randomPoint();
    // What the run is given, also written into its replay script.
    void frames(int n);
    void tap(Vec2 p);
    void drag(Vec2 a, Vec2 b, double seconds);
    MonkeyResult finish();

    Headless& h_;
    const MonkeyOptions& o_;
    Dice dice_;
    ScriptWriter scriptWriter_;
    std::string failure_;
    MonkeyResult r_;
    std::map<std::string, size_t, std::less<>> visitOf_;
    double cpuBefore_ = 0;
};

MonkeyResult MonkeyRun::run() {
    writeHeader();
    watch();
    gScriptWriter = &scriptWriter_;
    noteScene(0);
    try {
        begin();
        for (r_.events = 0; r_.events < o_.events && failure_.empty(); ++r_.events) {
            gCurrentEvent = r_.events + 1;
            event();
            frames(dice_.range(2, 12));
            if (Stage::shared().quitRequested()) break;
        }
    } catch (const std::exception& e) {
        failure_ = std::string("exception: ") + e.what();
    }
    gScriptWriter = nullptr;
    stopWatching();
    return finish();
}

void MonkeyRun::writeHeader() {
    const RunOptions& run = h_.options();
    scriptWriter_.comment(log::format("monkey: seed %llu, %d events%s%s",
                                      static_cast<unsigned long long>(o_.seed), o_.events,
                                      o_.startClass.empty() ? "" : ", from ", o_.startClass.c_str()));
    // The game's own options shape the run too.
    std::string extra;
    for (const auto& [name, value] : run.extra) extra += " --" + name + " " + value;
    scriptWriter_.comment(log::format(
        "replay on a fresh data folder: whirligo --headless --online %s%s --data NEW_FOLDER --script "
        "THIS_FILE",
        run.online ? "yes" : "no", extra.c_str()));
    scriptWriter_.launch(run.windowSize, run.seed);
}

void MonkeyRun::watch() {
    cpuBefore_ = threadCpuSeconds();
    h_.setFrameObserver([this](double wall) { noteFrame(wall); });
    log::setSink([this](log::Level level, const std::string& msg) {
        static const char* names[] = {"debug", "info", "warning", "error"};
        std::fprintf(stderr, "whirligo %s: %s\n", names[static_cast<int>(level)], msg.c_str());
        if (level == log::Level::Error && failure_.empty()) failure_ = "error logged: " + msg;
    });
}

void MonkeyRun::stopWatching() {
    log::setSink({});
    h_.setFrameObserver({});
}

void MonkeyRun::noteFrame(double wall) {
    // The main thread's own time: on a busy machine a save's fsync may wait longer than the
    // limit, which says nothing about the game.
    double cpu = threadCpuSeconds();
    if (cpu - cpuBefore_ > kSlowFrame && failure_.empty())
        failure_ = log::format("a frame took %.2f s of the main thread's time (frame %llu)", cpu - cpuBefore_,
                               static_cast<unsigned long long>(Stage::shared().frame()));
    cpuBefore_ = cpu;
    r_.slowestFrame = std::max(r_.slowestFrame, wall);
    noteScene(1.0 / 60);
}

void MonkeyRun::noteScene(double seconds) {
    Scene* s = Stage::shared().runningScene();
    if (!s) return;
    std::string name = s->layerClass();
    auto it = visitOf_.find(name);
    if (it == visitOf_.end()) {
        it = visitOf_.emplace(name, r_.visits.size()).first;
        r_.visits.push_back({name, 0, gCurrentEvent.load()});
        r_.scenes.push_back(name);
    }
    r_.visits[it->second].seconds += seconds;
}

void MonkeyRun::begin() {
    if (!o_.prelude.empty()) {
        std::string message;
        if (h_.runScript(o_.prelude, &message) != 0) failure_ = "the prelude script failed: " + message;
        scriptWriter_.script(o_.prelude);
    }
    if (failure_.empty() && !o_.startClass.empty()) {
        if (!h_.start(o_.startClass)) failure_ = "no scene class '" + o_.startClass + "'";
        scriptWriter_.start(o_.startClass);
        h_.frame();
        scriptWriter_.frames(1);
    }
}

void MonkeyRun::event() {
    int roll = dice_.range(1, 100);
    if (roll <= kTaps) {
        tap(randomPoint());
    } else if (roll <= kTaps + kRandomDrags) {
        randomDrag();
    } else if (roll <= kTaps + kRandomDrags + kAimedDrags) {
        aimedDrag();
    } else if (roll <= kTaps + kRandomDrags + kAimedDrags + kBacks) {
        h_.back();
        scriptWriter_.back();
    } else if (roll <= kTaps + kRandomDrags + kAimedDrags + kBacks + kBackgrounds) {
        backgroundTrip();
    } else {
        // A longer pause lets timed screens (splash, loading) move on.
        frames(static_cast<int>(std::lround((1 + dice_.unit() * 3) * 60)));
    }
}

void MonkeyRun::randomDrag() {
    Vec2 a = randomPoint();
    Vec2 b;
    if (dice_.chance(50)) {
        b = randomPoint();
    } else {
        // y rolled before x: the order every seed has always replayed with.
        const float dy = dice_.unit() * 300 - 150;
        const float dx = dice_.unit() * 300 - 150;
        b = a + Vec2(dx, dy);
    }
    drag(a, b, 0.1 + dice_.unit() * 0.7);
}

void MonkeyRun::aimedDrag() {
    auto on = targets();
    std::erase_if(on, [](const Target& t) { return !t.picture; });
    if (on.size() < 2) {
        tap(randomPoint());
        return;
    }
    const Rect& from = pick(on).box;
    Vec2 a{from.origin.x + from.size.width * (0.1f + 0.8f * dice_.unit()),
           from.origin.y + from.size.height * (0.1f + 0.8f * dice_.unit())};
    Vec2 b = pick(on).box.center();
    if (dice_.chance(50)) b.y -= kCarry;
    drag(a, b, 0.2 + dice_.unit() * 0.6);
}

void MonkeyRun::backgroundTrip() {
    h_.background();
    scriptWriter_.background();
    frames(dice_.range(1, 30));
    h_.foreground();
    scriptWriter_.foreground();
}

std::vector<Target> MonkeyRun::targets() const {
    std::vector<Target> out;
    Scene* scene = Stage::shared().sceneToDraw();
    if (!scene) return out;
    std::vector<DrawItem> items;
    collectDrawList(*scene, Affine::identity(), items);
    const Rect design{0, 0, kDesignW, kDesignH};
    for (const DrawItem& it : items) {
        Size s = it.node->contentSize();
        if (it.opacity <= 0 || s.width <= 0 || s.height <= 0 || dynamic_cast<Scene*>(it.node)) continue;
        Rect world = it.world.applyToRect({0, 0, s.width, s.height});
        Vec2 a = h_.worldToDesign({world.minX(), world.minY()});
        Vec2 b = h_.worldToDesign({world.maxX(), world.maxY()});
        Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        if (box.intersectsRect(design)) out.push_back({box, !it.node->pictureName().empty()});
    }
    return out;
}

const Target& MonkeyRun::pick(const std::vector<Target>& from) {
    return from[static_cast<size_t>(dice_.range(0, static_cast<int>(from.size()) - 1))];
}

Vec2 MonkeyRun::randomPoint() {
    if (dice_.chance(50)) {
        // On a visible node: its centre, nudged a little.
        auto on = targets();
        if (!on.empty()) {
            // The nudge's y, then its x, then the node: the order every seed has always replayed with.
            const int dy = dice_.range(-8, 8);
            const int dx = dice_.range(-8, 8);
            return pick(on).box.center() + Vec2(static_cast<float>(dx), static_cast<float>(dy));
        }
    }
    if (dice_.chance(90)) return {dice_.unit() * kDesignW, dice_.unit() * kDesignH};
    return {-kMargin + dice_.unit() * (kDesignW + 2 * kMargin),
            -kMargin + dice_.unit() * (kDesignH + 2 * kMargin)};
}

void MonkeyRun::frames(int n) {
    h_.frames(n);
    scriptWriter_.frames(n);
}

void MonkeyRun::tap(Vec2 p) {
    h_.tap(p);
    scriptWriter_.tap(p);
}

void MonkeyRun::drag(Vec2 a, Vec2 b, double seconds) {
    h_.drag(a, b, seconds);
    scriptWriter_.drag(a, b, seconds);
}

MonkeyResult MonkeyRun::finish() {
    if (!failure_.empty())
        scriptWriter_.comment(log::format("failed at event %d: %s", r_.events, failure_.c_str()));
    r_.failure = failure_;
    r_.passed = failure_.empty();
    r_.frames = h_.framesRun();
    r_.wallSeconds = h_.wallSeconds();
    r_.script = scriptWriter_.text();
    return r_;
}

}  // namespace

MonkeyResult runMonkey(Headless& h, int events, uint64_t seed) {
    MonkeyOptions o;
    o.events = events;
    o.seed = seed;
    return runMonkey(h, o);
}

MonkeyResult runMonkey(Headless& h, const MonkeyOptions& o) {
    return MonkeyRun(h, o).run();
}

}  // namespace eng
