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
    explicit Dice(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t next() {
        // splitmix64: the same numbers on every machine and compiler.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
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

MonkeyResult runMonkey(Headless& h, int events, uint64_t seed) {
    MonkeyOptions o;
    o.events = events;
    o.seed = seed;
    return runMonkey(h, o);
}

MonkeyResult runMonkey(Headless& h, const MonkeyOptions& o) {
    MonkeyResult r;
    Dice dice(o.seed);
    ScriptWriter scriptWriter;
    std::string failure;
    const RunOptions& run = h.options();
    scriptWriter.comment(log::format("monkey: seed %llu, %d events%s%s",
                                     static_cast<unsigned long long>(o.seed), o.events,
                                     o.startClass.empty() ? "" : ", from ", o.startClass.c_str()));
    // The game's own options shape the run too.
    std::string extra;
    for (const auto& [name, value] : run.extra) extra += " --" + name + " " + value;
    scriptWriter.comment(log::format(
        "replay on a fresh data folder: whirligo --headless --online %s%s --data NEW_FOLDER --script "
        "THIS_FILE",
        run.online ? "yes" : "no", extra.c_str()));
    scriptWriter.launch(run.windowSize, run.seed);

    std::map<std::string, size_t, std::less<>> visitOf;
    auto noteScene = [&](double seconds) {
        Scene* s = Stage::shared().runningScene();
        if (!s) return;
        std::string name = s->layerClass();
        auto it = visitOf.find(name);
        if (it == visitOf.end()) {
            it = visitOf.emplace(name, r.visits.size()).first;
            r.visits.push_back({name, 0, gCurrentEvent.load()});
            r.scenes.push_back(name);
        }
        r.visits[it->second].seconds += seconds;
    };
    double cpuBefore = threadCpuSeconds();
    h.setFrameObserver([&](double wall) {
        // The main thread's own time: on a busy machine a save's fsync may wait longer than the
        // limit, which says nothing about the game.
        double cpu = threadCpuSeconds();
        if (cpu - cpuBefore > kSlowFrame && failure.empty())
            failure = log::format("a frame took %.2f s of the main thread's time (frame %llu)",
                                  cpu - cpuBefore, static_cast<unsigned long long>(Stage::shared().frame()));
        cpuBefore = cpu;
        r.slowestFrame = std::max(r.slowestFrame, wall);
        noteScene(1.0 / 60);
    });
    log::setSink([&](log::Level level, const std::string& msg) {
        static const char* names[] = {"debug", "info", "warning", "error"};
        std::fprintf(stderr, "whirligo %s: %s\n", names[static_cast<int>(level)], msg.c_str());
        if (level == log::Level::Error && failure.empty()) failure = "error logged: " + msg;
    });

    auto targets = [&]() {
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
            Vec2 a = h.worldToDesign({world.minX(), world.minY()});
            Vec2 b = h.worldToDesign({world.maxX(), world.maxY()});
            Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            if (box.intersectsRect(design)) out.push_back({box, !it.node->pictureName().empty()});
        }
        return out;
    };
    auto pick = [&](const std::vector<Target>& from) -> const Target& {
        return from[static_cast<size_t>(dice.range(0, static_cast<int>(from.size()) - 1))];
    };
    auto randomPoint = [&]() -> Vec2 {
        if (dice.chance(50)) {
            // On a visible node: its centre, nudged a little.
            auto on = targets();
            if (!on.empty())
                return pick(on).box.center() +
                       Vec2(static_cast<float>(dice.range(-8, 8)), static_cast<float>(dice.range(-8, 8)));
        }
        if (dice.chance(90)) return {dice.unit() * kDesignW, dice.unit() * kDesignH};
        return {-kMargin + dice.unit() * (kDesignW + 2 * kMargin),
                -kMargin + dice.unit() * (kDesignH + 2 * kMargin)};
    };

    auto frames = [&](int n) {
        h.frames(n);
        scriptWriter.frames(n);
    };
    auto tap = [&](Vec2 p) {
        h.tap(p);
        scriptWriter.tap(p);
    };
    auto drag = [&](Vec2 a, Vec2 b, double seconds) {
        h.drag(a, b, seconds);
        scriptWriter.drag(a, b, seconds);
    };

    gScriptWriter = &scriptWriter;
    noteScene(0);
    try {
        if (!o.prelude.empty()) {
            std::string message;
            if (h.runScript(o.prelude, &message) != 0) failure = "the prelude script failed: " + message;
            scriptWriter.script(o.prelude);
        }
        if (failure.empty() && !o.startClass.empty()) {
            if (!h.start(o.startClass)) failure = "no scene class '" + o.startClass + "'";
            scriptWriter.start(o.startClass);
            h.frame();
            scriptWriter.frames(1);
        }
        for (r.events = 0; r.events < o.events && failure.empty(); ++r.events) {
            gCurrentEvent = r.events + 1;
            int roll = dice.range(1, 100);
            if (roll <= kTaps) {
                tap(randomPoint());
            } else if (roll <= kTaps + kRandomDrags) {
                Vec2 a = randomPoint();
                Vec2 b = dice.chance(50) ? randomPoint()
                                         : a + Vec2(dice.unit() * 300 - 150, dice.unit() * 300 - 150);
                drag(a, b, 0.1 + dice.unit() * 0.7);
            } else if (roll <= kTaps + kRandomDrags + kAimedDrags) {
                // From somewhere on one picture to another: the finger carries what it picked up.
                auto on = targets();
                std::erase_if(on, [](const Target& t) { return !t.picture; });
                if (on.size() >= 2) {
                    const Rect& from = pick(on).box;
                    Vec2 a{from.origin.x + from.size.width * (0.1f + 0.8f * dice.unit()),
                           from.origin.y + from.size.height * (0.1f + 0.8f * dice.unit())};
                    Vec2 b = pick(on).box.center();
                    if (dice.chance(50)) b.y -= kCarry;
                    drag(a, b, 0.2 + dice.unit() * 0.6);
                } else {
                    tap(randomPoint());
                }
            } else if (roll <= kTaps + kRandomDrags + kAimedDrags + kBacks) {
                h.back();
                scriptWriter.back();
            } else if (roll <= kTaps + kRandomDrags + kAimedDrags + kBacks + kBackgrounds) {
                h.background();
                scriptWriter.background();
                frames(dice.range(1, 30));
                h.foreground();
                scriptWriter.foreground();
            } else {
                // A longer pause lets timed screens (splash, loading) move on.
                frames(static_cast<int>(std::lround((1 + dice.unit() * 3) * 60)));
            }
            frames(dice.range(2, 12));
            if (Stage::shared().quitRequested()) break;
        }
    } catch (const std::exception& e) {
        failure = std::string("exception: ") + e.what();
    }
    gScriptWriter = nullptr;
    log::setSink({});
    h.setFrameObserver({});
    if (!failure.empty())
        scriptWriter.comment(log::format("failed at event %d: %s", r.events, failure.c_str()));
    r.failure = failure;
    r.passed = failure.empty();
    r.frames = h.framesRun();
    r.wallSeconds = h.wallSeconds();
    r.script = scriptWriter.text();
    return r;
}

}  // namespace eng
