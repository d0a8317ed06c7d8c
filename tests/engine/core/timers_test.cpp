/*
 * Checks the timers a node carries: when scheduled calls arrive, what replaces or cancels them,
 * and how pauses and uneven frames affect them. The tests schedule callbacks that write to locals
 * by reference, let time pass, then compare those locals. The earlier tests move the whole stage's
 * clock through the fixture, while the last two step a single node's timers directly with frame
 * lengths of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using TimersTest = testing::StageTest;

TEST_F(TimersTest, EightRunsEveryPointSixFirstAfterPointOne) {
    Node* n = add();
    std::vector<double> at;
    n->schedule([&](float) { at.push_back(Stage::shared().time()); }, 0.6f, 8, 0.1f, "pour");
    advance(10);
    // The last run is planned for 0.1 + 0.6 * 7 = 4.3 s, so ten seconds would also show a ninth.
    ASSERT_EQ(at.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(at[i], 0.1 + 0.6 * i, 1e-6) << "run " << i;
}

TEST_F(TimersTest, OnceWithZeroDelayFiresNextFrame) {
    Node* n = add();
    uint64_t firedAt = 0;
    n->scheduleOnce([&] { firedAt = Stage::shared().frame(); }, 0, "k");
    // Read between frames, so the next one is now + 1; a repeated firing in the frames after it
    // would overwrite firedAt and fail too.
    uint64_t now = Stage::shared().frame();
    frames(3);
    EXPECT_EQ(firedAt, now + 1);
}

TEST_F(TimersTest, SameKeyReplacesThePendingCall) {
    // The touch gate: closed for 1.5 s, then one second later for 0.5 s -> it opens at 1.5 s.
    Node* n = add();
    double openedAt = -1;
    int opens = 0;
    auto gateOff = [&](float d) {
        n->scheduleOnce(
            [&] {
                openedAt = Stage::shared().time();
                ++opens;
            },
            d, "setTouche");
    };
    gateOff(1.5f);
    advance(1.0);
    gateOff(0.5f);
    advance(2.0);
    // Both the first plan (0 + 1.5) and the second (1.0 + 0.5) end at 1.5 s, so a first call left
    // pending shows only in this count.
    EXPECT_EQ(opens, 1);
    EXPECT_NEAR(openedAt, 1.5, 1e-6);
}

TEST_F(TimersTest, CancelOneOrAllAndDieWithTheNode) {
    Node* n = add();
    int a = 0, b = 0, c = 0;
    n->scheduleOnce([&] { ++a; }, 0.2f, "a");
    n->scheduleOnce([&] { ++b; }, 0.2f, "b");
    n->unschedule("a");
    EXPECT_FALSE(n->isScheduled("a"));
    EXPECT_TRUE(n->isScheduled("b"));
    advance(0.5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    n->schedule([&](float) { ++c; }, 0.1f, kRepeatForever, 0, "tick");
    advance(0.5);
    int seen = c;
    EXPECT_GT(seen, 0);
    n->unscheduleAllCallbacks();
    advance(0.5);
    EXPECT_EQ(c, seen);

    Node* m = add();
    int d = 0;
    m->scheduleOnce([&] { ++d; }, 0.1f, "d");
    m->removeFromParent();
    advance(0.5);
    EXPECT_EQ(d, 0);
}

TEST_F(TimersTest, StandStillWhileTheFrameLoopIsStopped) {
    Node* n = add();
    int fired = 0;
    n->scheduleOnce([&] { ++fired; }, 0.5f, "k");
    n->runAction(act::moveTo(0.5f, {50, 0}));
    advance(0.25);
    Stage::shared().pause();
    // Far beyond the 0.25 s that the call and the move still need, so time counted during the
    // pause would show in both.
    advance(5);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(n->positionX(), 25, 1e-3);
    Stage::shared().resume();
    advance(0.25);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n->positionX(), 50);
}

TEST_F(TimersTest, UpdateEveryFrameAndRescheduleFromInside) {
    Node* n = add();
    int updates = 0, chained = 0;
    n->scheduleUpdate([&](float dt) {
        ++updates;
        EXPECT_NEAR(dt, 1.0 / 60, 1e-6);
    });
    // The lambda holds this variable by reference, so it must live until the last call. The first
    // two runs book the next one under the key they are running for; the third ends the chain.
    std::function<void()> again = [&] {
        if (++chained < 3) n->scheduleOnce(again, 0.1f, "again");
    };
    n->scheduleOnce(again, 0.1f, "again");
    advance(1);
    EXPECT_EQ(updates, 60);
    EXPECT_EQ(chained, 3);
}

// Frames as a phone gives them, fed straight to one node's timers; each call notes the frame it
// came in.
struct UnevenFrames {
    Node* node;
    uint64_t frame = Stage::shared().frame();
    double start = 0, end = 0;  // of the frame being stepped
    // The bounds move before the timers are stepped, so a callback reads the frame it is called
    // in.
    void step(double dt) {
        start = end;
        end += dt;
        node->stepTimers(dt, ++frame);
    }
};

TEST_F(TimersTest, RepeatsKeepTheirPlannedTimesUnderUnevenFrames) {
    constexpr double kFrame = 1.0 / 60;
    struct Case {
        const char* frames;
        std::function<double(int)> length;  // of frame i
    };
    std::mt19937 jitter(7);
    // The first stall runs from 0.65 to 1.0 s and takes in the runs planned for 0.75, 0.85 and
    // 0.95. The 2.5 s frame covers all twenty, the last being due at 1.95.
    const Case cases[] = {
        {"steady", [](int) { return kFrame; }},
        {"jittered between a quarter and nearly three frames",
         [&](int) { return kFrame * std::uniform_real_distribution<double>(0.25, 2.75)(jitter); }},
        {"a stall of several intervals now and then", [](int i) { return i % 40 == 39 ? 0.35 : kFrame; }},
        {"one frame longer than all of them", [](int i) { return i == 0 ? 2.5 : kFrame; }},
    };
    constexpr double kDelay = 0.05, kInterval = 0.1;
    constexpr int kRuns = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Node* n = add();
        UnevenFrames clock{n};
        struct Call {
            double frameStart, frameEnd;
        };
        std::vector<Call> calls;
        n->schedule(
            [&](float) {
                calls.push_back({clock.start, clock.end});
            },
            static_cast<float>(kInterval), kRuns, static_cast<float>(kDelay), "pour");
        for (int i = 0; clock.end < 3; ++i) clock.step(c.length(i));
        ASSERT_EQ(calls.size(), static_cast<size_t>(kRuns));
        for (int k = 0; k < kRuns; ++k) {
            // In the first frame that reaches the planned time, however late the frames before.
            const double planned = kDelay + kInterval * k;
            // A run belongs to the frame where start < planned <= end. Both bounds shift by the
            // same 1e-6, so a plan that rounding puts just past a frame's end still counts for
            // that frame.
            EXPECT_LE(planned, calls[k].frameEnd + 1e-6) << "run " << k;
            EXPECT_GT(planned, calls[k].frameStart + 1e-6) << "run " << k;
        }
        n->removeFromParent();
    }
}

TEST_F(TimersTest, CallsDueInOneLongFrameGoOutInThePlannedOrder) {
    Node* n = add();
    UnevenFrames clock{n};
    std::vector<std::string> calls;
    auto note = [&](std::string what) { return [&calls, what](float) { calls.push_back(what); }; };
    n->schedule(note("A"), 0.1f, 6, 0.1f, "a");    // 0.1, 0.2, ... 0.6
    n->schedule(note("B"), 0.25f, 3, 0.07f, "b");  // 0.07, 0.32, 0.57
    n->scheduleOnce([&] { calls.push_back("C"); }, 0.33f, "c");
    // A call that cancels another timer's later runs: they are not delivered from the same frame.
    n->scheduleOnce(
        [&] {
            calls.push_back("D");
            n->unschedule("b");
        },
        0.45f, "d");
    // One frame passes every plan: B 0.07, A 0.1 to 0.3, B 0.32, C 0.33, A 0.4, D 0.45, A 0.5 and
    // 0.6. D removes B's run at 0.57.
    clock.step(0.7);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A", "A", "A", "B", "C", "A", "D", "A", "A"}));
}

}  // namespace
}  // namespace eng
