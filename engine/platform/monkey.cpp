#include "engine/platform/monkey.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/stage.h"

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

constexpr float kDesignW = 640, kDesignH = 1136, kMargin = 60;
constexpr double kSlowFrame = 1.0;  // seconds of wall time

}  // namespace

int monkeyCurrentEvent() {
    return gCurrentEvent.load();
}

MonkeyResult runMonkey(Headless& h, int events, uint64_t seed) {
    MonkeyResult r;
    Dice dice(seed);
    std::string failure;
    auto noteScene = [&] {
        Scene* s = Stage::instance().runningScene();
        if (!s) return;
        std::string name = s->layerClass();
        if (std::find(r.scenes.begin(), r.scenes.end(), name) == r.scenes.end()) r.scenes.push_back(name);
    };
    h.setFrameObserver([&](double wall) {
        if (wall > kSlowFrame && failure.empty())
            failure = log::format("a frame took %.2f s of wall time (frame %llu)", wall,
                                  static_cast<unsigned long long>(Stage::instance().frame()));
        noteScene();
    });
    log::setSink([&](log::Level level, const std::string& msg) {
        static const char* names[] = {"debug", "info", "warning", "error"};
        std::fprintf(stderr, "whirligo %s: %s\n", names[static_cast<int>(level)], msg.c_str());
        if (level == log::Level::Error && failure.empty()) failure = "error logged: " + msg;
    });

    auto randomPoint = [&]() -> Vec2 {
        if (dice.chance(50)) {
            // On a visible node: its centre, nudged a little.
            std::vector<DrawItem> items;
            Scene* scene = Stage::instance().sceneToDraw();
            if (scene) collectDrawList(*scene, Affine::identity(), items);
            std::erase_if(items, [](const DrawItem& it) {
                Size s = it.node->contentSize();
                return it.opacity <= 0 || s.width <= 0 || s.height <= 0 || dynamic_cast<Scene*>(it.node);
            });
            if (!items.empty()) {
                const DrawItem& it =
                    items[static_cast<size_t>(dice.range(0, static_cast<int>(items.size()) - 1))];
                Size s = it.node->contentSize();
                Vec2 c = h.worldToDesign(it.world.applyToRect({0, 0, s.width, s.height}).center());
                return c + Vec2(static_cast<float>(dice.range(-8, 8)), static_cast<float>(dice.range(-8, 8)));
            }
        }
        if (dice.chance(90)) return {dice.unit() * kDesignW, dice.unit() * kDesignH};
        return {-kMargin + dice.unit() * (kDesignW + 2 * kMargin),
                -kMargin + dice.unit() * (kDesignH + 2 * kMargin)};
    };

    noteScene();
    try {
        for (r.events = 0; r.events < events && failure.empty(); ++r.events) {
            gCurrentEvent = r.events + 1;
            int roll = dice.range(1, 100);
            if (roll <= 55) {
                h.tap(randomPoint());
            } else if (roll <= 85) {
                Vec2 a = randomPoint();
                Vec2 b = dice.chance(50) ? randomPoint()
                                         : a + Vec2(dice.unit() * 300 - 150, dice.unit() * 300 - 150);
                h.drag(a, b, 0.1 + dice.unit() * 0.7);
            } else if (roll <= 92) {
                h.back();
            } else if (roll <= 96) {
                h.background();
                h.frames(dice.range(1, 30));
                h.foreground();
            } else {
                // A longer pause lets timed screens (splash, loading) move on.
                h.wait(1 + dice.unit() * 3);
            }
            h.frames(dice.range(2, 12));
            if (Stage::instance().quitRequested()) break;
        }
    } catch (const std::exception& e) {
        failure = std::string("exception: ") + e.what();
    }
    log::setSink({});
    h.setFrameObserver({});
    r.failure = failure;
    r.passed = failure.empty();
    r.frames = h.framesRun();
    r.wallSeconds = h.wallSeconds();
    return r;
}

}  // namespace eng
