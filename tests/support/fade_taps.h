// Taps during a scene fade reach neither scene. The incoming level's settings button sits in the
// top-left corner, where the level list's home button sits too: a tap there while the fade runs,
// in either half, opens no panel, plays no sound and moves no step; the same tap once the fade is
// over opens the panel.
//
//   class Handover : public GameFixture, public ::testing::WithParamInterface<FadeTap> {};
//   TEST_P(Handover, ...) { ...start the fade...; expectTapsDeafDuringFade(*this, GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(BothHalves, Handover, ::testing::ValuesIn(kFadeTaps), fadeTapName);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/ui/menu.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gated_steps.h"

struct FadeTap {
    const char* half;
    double into;  // seconds into the 0.5 s fade
};
inline constexpr FadeTap kFadeTaps[] = {{"FirstHalf", 0.1}, {"SecondHalf", 0.35}};

inline std::string fadeTapName(const ::testing::TestParamInfo<FadeTap>& info) {
    return info.param.half;
}
inline void PrintTo(const FadeTap& tap, std::ostream* os) {
    *os << tap.half;
}

// Runs frames until a fade begins (at most `within` seconds); false if none began.
inline bool waitForFade(GameFixture& f, double within) {
    const double until = f.now() + within;
    while (!eng::Stage::shared().isInTransition()) {
        if (f.now() > until) return false;
        f.frames(1);
    }
    return true;
}

// Call once the fade into a level scene has begun.
inline void expectTapsDeafDuringFade(GameFixture& f, const FadeTap& tap) {
    const double start = f.now();
    f.advance(tap.into);
    ASSERT_TRUE(eng::Stage::shared().isInTransition());
    auto* level = f.sceneLayer<SceneFrame>();
    ASSERT_NE(level, nullptr) << f.sceneClass() << " is not a level scene";
    SettingPanel* panel = level->settingPanel();
    const eng::Vec2 corner = f.designCentre(panel->button(1));
    const nlohmann::json before = levelState(f.scene());
    const size_t sounds = f.audio().effects().size();

    f.tapAt(corner);
    EXPECT_TRUE(eng::Stage::shared().isInTransition()) << "the tap landed after the fade";
    EXPECT_FALSE(panel->isOpen()) << "a tap during the fade opened the level's settings panel";
    EXPECT_EQ(levelState(f.scene()), before) << "a tap during the fade moved the level";
    for (size_t i = sounds; i < f.audio().effects().size(); ++i)
        ADD_FAILURE() << "a tap during the fade played " << f.audio().effects()[i].file;

    f.advance(start + 0.5 + 0.1 - f.now());
    ASSERT_FALSE(eng::Stage::shared().isInTransition());
    EXPECT_EQ(f.sceneLayer<SceneFrame>(), level) << "the tap changed the scene";
    f.tapAt(corner);
    EXPECT_TRUE(panel->isOpen()) << "the settings button does not answer after the fade";
}
