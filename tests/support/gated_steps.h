// Steps that keep the player out while they play: a table of them per level folder, one check for
// every row. Right after the player's action the step's gate is closed; the next touch a moment
// before the gate ends changes nothing; the same touch a moment after it works.
//
//   using WorkshopGates = GatedStepsTest<WorkshopFixture>;
//   const GatedStep<WorkshopFixture> kRows[] = {
//       {.name = "Press",
//        .reach = [](WorkshopFixture& f) { f.startBallMaker(); ... },
//        .act = [](WorkshopFixture& f) { f.tapAt(kPress); },
//        .gate = 3.5,
//        .next = [](WorkshopFixture& f) { f.tapAt(kPress); },
//        .watch = {"press"}},
//   };
//   TEST_P(WorkshopGates, KeepsTouchesOutUntilItEnds) { checkGatedStep(); }
//   INSTANTIATE_TEST_SUITE_P(Workshop, WorkshopGates, ::testing::ValuesIn(kRows),
//   gatedStepName<WorkshopFixture>);
//
// What "changes" means: the dumped state of the scene's own layer and of its direct children (step,
// drag mode, counters, the decoration's category), a sound started, or a watched node (by name, else
// by picture) running more actions than before.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"

// What keeps touches out: the scene's touch gate, an action the scene layer runs as a lock, or the
// engine's event dispatcher switched off (every listener of the game deaf).
enum class GateKind { TouchGate, SceneLayerLock, Dispatcher };

template <class Fixture>
struct GatedStep {
    const char* name = "";
    // From a fresh test to where the step waits for its action.
    std::function<void(Fixture&)> reach;
    // The player's action; the gate closes on its last frame or the one before (a tap, or a carry
    // with a single move over its target).
    std::function<void(Fixture&)> act;
    // Seconds the gate stays closed.
    double gate = 0;
    // The touch the step makes wait: a tap, a drag start (lifted again after the look) or, with a
    // finger still down from the action, its moves.
    std::function<void(Fixture&)> next;
    // Nodes the next touch sets running, by name or picture (a fixed array: a vector here trips
    // GCC 12 in class templates).
    std::array<const char*, 3> watch = {};
    GateKind kind = GateKind::TouchGate;
};

// Failure messages name the row.
template <class Fixture>
void PrintTo(const GatedStep<Fixture>& step, std::ostream* os) {
    *os << step.name;
}

template <class Fixture>
std::string gatedStepName(const ::testing::TestParamInfo<GatedStep<Fixture>>& info) {
    return info.param.name;
}

// What the scene's own layer and its direct children add to their dumps: the level's step, drag
// mode and counters, the decoration's category.
inline nlohmann::json levelState(const eng::Scene* scene) {
    auto extras = [](const eng::Node& node) {
        nlohmann::json j = nlohmann::json::object();
        node.dumpExtra(j);
        return j;
    };
    nlohmann::json out = nlohmann::json::object();
    if (!scene || scene->children().empty()) return out;
    const eng::Node& layer = *scene->children().front();
    out["layer"] = extras(layer);
    for (const auto& child : layer.children()) {
        nlohmann::json e = extras(*child);
        if (!e.empty()) out[child->className() + std::string(":") + child->name()] = e;
    }
    return out;
}

template <class Fixture>
class GatedStepsTest : public Fixture, public ::testing::WithParamInterface<GatedStep<Fixture>> {
  protected:
    // How far from the gate's end the two touches go down: a few frames.
    static constexpr double kMargin = 0.05;

    void checkGatedStep() {
        const GatedStep<Fixture>& row = this->GetParam();
        row.reach(*this);
        ASSERT_FALSE(this->HasFatalFailure());
        ASSERT_TRUE(gateOpen(row)) << "the step's gate is closed before its action";
        row.act(*this);
        ASSERT_FALSE(this->HasFatalFailure());
        // The gate closed on the action's last frame or the one before.
        const double opens = this->now() - eng::Stage::kFrameInterval + row.gate;
        EXPECT_FALSE(gateOpen(row)) << "the action closes no gate";

        advanceTo(opens - kMargin);
        EXPECT_FALSE(gateOpen(row)) << "the gate opened early";
        const Seen early = touch(row);
        EXPECT_EQ(early.state, early.stateBefore) << "a touch during the gate changed the level's state";
        EXPECT_TRUE(early.sounds.empty()) << "a touch during the gate played " << early.sounds.front();
        for (const std::string& name : early.runningMore)
            ADD_FAILURE() << "a touch during the gate set " << name << " running";

        advanceTo(opens + kMargin);
        EXPECT_TRUE(gateOpen(row)) << "the gate is still closed after its length";
        const Seen late = touch(row);
        EXPECT_TRUE(late.state != late.stateBefore || !late.sounds.empty() || !late.runningMore.empty())
            << "the touch just after the gate did nothing";
        this->lift();
    }

  private:
    struct Seen {
        nlohmann::json stateBefore, state;
        std::vector<std::string> sounds;
        std::vector<std::string> runningMore;
    };

    void advanceTo(double time) {
        const double wait = time - this->now();
        if (wait > 0) this->advance(wait);
    }

    bool gateOpen(const GatedStep<Fixture>& row) const {
        eng::Scene* s = this->scene();
        if (!s || s->children().empty()) return false;
        eng::Node* layer = s->children().front().get();
        if (row.kind == GateKind::SceneLayerLock) return layer->numberOfRunningActions() == 0;
        if (row.kind == GateKind::Dispatcher) return eng::Stage::shared().dispatcher().isEnabled();
        auto* gated = dynamic_cast<GatedLayer*>(layer);
        return gated && gated->touchGateOpen();
    }

    // The next touch, lifted again if it stays down, and what it changed.
    Seen touch(const GatedStep<Fixture>& row) {
        Seen seen;
        seen.stateBefore = levelState(this->scene());
        std::array<int, 3> running{};
        for (size_t i = 0; i < row.watch.size() && row.watch[i]; ++i) {
            const eng::Node* n = watched(row.watch[i]);
            EXPECT_NE(n, nullptr) << "no node " << row.watch[i];
            running[i] = n ? n->numberOfRunningActions() : 0;
        }
        const size_t soundsBefore = this->audio().effects().size();
        // A finger already down (a tool carried through the gate) stays down.
        const bool heldBefore = this->runner().touchHeld();
        row.next(*this);
        seen.state = levelState(this->scene());
        const auto& effects = this->audio().effects();
        for (size_t i = soundsBefore; i < effects.size(); ++i) seen.sounds.push_back(effects[i].file);
        for (size_t i = 0; i < row.watch.size() && row.watch[i]; ++i) {
            const eng::Node* n = watched(row.watch[i]);
            if (n && n->numberOfRunningActions() > running[i]) seen.runningMore.push_back(row.watch[i]);
        }
        if (!heldBefore) this->lift();
        return seen;
    }

    const eng::Node* watched(const std::string& name) const {
        const eng::Node* n = this->findNamed(name);
        return n ? n : this->findPicture(name);
    }
};
