// A grown-up's and a child's ways through the game's own dialogs, for the tests that meet them
// (the grown-ups' gate before links and sharing, the host's dialogs after).
#pragma once

#include <gtest/gtest.h>

#include "host/host_dialogs.h"
#include "host/parental_gate.h"
#include "tests/support/game_fixture.h"

namespace dialog_steps {

// Holds the gate's button down for `seconds`, then lifts the finger.
inline void holdGate(GameFixture& f, double seconds) {
    ParentalGate* gate = ParentalGate::current();
    ASSERT_NE(gate, nullptr) << "no gate is up";
    const eng::Vec2 at = f.designCentre(gate->holdButton());
    f.down(at);
    f.advance(seconds);
    f.up(at);
}

// A grown-up through the gate: the button held a little longer than it asks.
inline void passGate(GameFixture& f) {
    holdGate(f, ParentalGate::kHoldSeconds + 0.05);
    EXPECT_EQ(ParentalGate::current(), nullptr) << "the gate is still up";
}

// Closes the host's dialog of that kind with its tick.
inline void tickHostDialog(GameFixture& f, HostDialog::Kind kind) {
    HostDialog* dialog = HostDialog::up(kind);
    ASSERT_NE(dialog, nullptr) << "the dialog is not up";
    ASSERT_NE(dialog->yesButton(), nullptr);
    f.tapNode(dialog->yesButton());
}

}  // namespace dialog_steps
