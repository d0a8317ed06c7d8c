// The ways through the game's own dialogs, for the tests that meet them (the host's dialogs after a
// share or a missing connection).
#pragma once

#include <gtest/gtest.h>

#include "host/host_dialogs.h"
#include "tests/support/game_fixture.h"

namespace dialog_steps {

// Closes the host's dialog of that kind with its tick.
inline void tickHostDialog(GameFixture& f, HostDialog::Kind kind) {
    HostDialog* dialog = HostDialog::up(kind);
    ASSERT_NE(dialog, nullptr) << "the dialog is not up";
    ASSERT_NE(dialog->yesButton(), nullptr);
    f.tapNode(dialog->yesButton());
}

}  // namespace dialog_steps
