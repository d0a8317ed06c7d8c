// The level table against the scenes it names: a row whose first scene is missing, belongs to
// another level or sits in another group's folder would open the wrong story from its button.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "app/levels.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

class LevelTable : public GameFixture {};

TEST_F(LevelTable, EachRowsFirstSceneIsBuiltInItsGroupAndStartsThatLevel) {
    ASSERT_TRUE(launch());
    for (const Level& level : kLevels) {
        SCOPED_TRACE("level " + std::to_string(level.number) + " " + level.firstScene);
        std::string file;
        for (const char c : std::string(level.firstScene)) file += static_cast<char>(std::tolower(c));
        EXPECT_TRUE(fs::is_regular_file(fs::path(WG_SOURCE_DIR) / "levels" / level.group / (file + ".cpp")));
        ASSERT_TRUE(runner().start(level.firstScene)) << "not part of the build";
        const auto* frame = sceneLayer<SceneFrame>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->level(), level.number);
    }
}

}  // namespace
