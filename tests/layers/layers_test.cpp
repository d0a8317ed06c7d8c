// The layers, top to bottom: levels, shell, common, host, app, engine. A file includes only from
// its own layer or below, so the engine knows nothing of the game; the entry point app/main.cpp
// wires the layers together and may include any of them. Tests and tools stand outside. Only the
// engine may ask which platform it is built for.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom first.
constexpr std::array<std::string_view, 6> kLayers = {"engine", "app", "host", "common", "shell", "levels"};
constexpr std::string_view kEntryPoint = "app/main.cpp";

// The layer of a path from the repository root ("host/rate_popup.h" -> 2), or -1 outside them.
int layerOf(std::string_view path) {
    const std::string_view top = path.substr(0, path.find('/'));
    if (top.size() == path.size()) return -1;  // no folder: not in a layer
    auto it = std::find(kLayers.begin(), kLayers.end(), top);
    return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

// Whether `file` may include `included` (both from the repository root).
bool mayInclude(std::string_view file, std::string_view included) {
    if (file == kEntryPoint) return true;
    const int from = layerOf(file);
    if (from < 0) return true;  // tests and tools
    // Game and engine code never reach into tests or tools either.
    return layerOf(included) >= 0 && layerOf(included) <= from;
}

struct Include {
    std::string file;
    int line = 0;
    std::string included;
};

// Every line of the layered source tree matching `pattern`, with its first group.
std::vector<Include> matchingLines(const fs::path& root, const std::regex& pattern) {
    std::vector<Include> out;
    for (std::string_view layer : kLayers) {
        const fs::path dir = root / layer;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                ++number;
                std::smatch m;
                if (std::regex_search(text, m, pattern))
                    out.push_back({fs::relative(entry.path(), root).generic_string(), number, m[1]});
            }
        }
    }
    return out;
}

// Every quoted include of the layered source tree.
std::vector<Include> quotedIncludes(const fs::path& root) {
    return matchingLines(root, std::regex(R"re(^\s*#\s*include\s*"([^"]+)")re"));
}

TEST(Layers, RuleTellsUpwardFromDownwardIncludes) {
    struct Case {
        const char* file;
        const char* included;
        bool allowed;
    };
    const Case cases[] = {
        {"levels/workshop/ball_maker.cpp", "shell/scene_frame.h", true},
        {"shell/main_scrren.cpp", "host/comman_bridge.h", true},
        {"host/comman_bridge.cpp", "app/game_application.h", true},
        {"app/globals.h", "engine/core/node.h", true},
        {"common/helper_class.cpp", "common/parking.h", true},
        {"app/game_application.cpp", "host/game_hosts.h", false},
        {"common/setting_panel.cpp", "shell/scene_frame.h", false},
        {"shell/level_screen.cpp", "levels/workshop/ball_maker.h", false},
        {"engine/core/stage.cpp", "app/globals.h", false},
        {"engine/core/stage.cpp", "tests/support/game_fixture.h", false},
        {"host/rate_popup.cpp", "rate_popup.h", false},
        {"app/main.cpp", "host/game_hosts.h", true},
        {"tests/support/game_fixture.cpp", "host/game_hosts.h", true},
        {"tools/artgen.cpp", "engine/gfx/png_file.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayInclude(c.file, c.included), c.allowed) << c.file << " -> " << c.included;
}

TEST(Layers, NoFileIncludesFromALayerAboveItsOwn) {
    const std::vector<Include> includes = quotedIncludes(WG_SOURCE_DIR);
    ASSERT_GT(includes.size(), 100u) << "the source tree was not found at " << WG_SOURCE_DIR;
    for (const Include& inc : includes) {
        EXPECT_TRUE(mayInclude(inc.file, inc.included))
            << inc.file << ":" << inc.line << " includes " << inc.included;
    }
}

// The platform is chosen by which files the build compiles (engine/platform/web_*.cpp), never by
// a condition in the game's code.
TEST(Layers, NoGameLayerAsksWhichPlatformItIsBuiltFor) {
    const std::regex platform(
        R"re(^\s*#\s*(?:if|ifdef|ifndef|elif)\b.*\b(__EMSCRIPTEN__|EMSCRIPTEN|__ANDROID__|ANDROID|__APPLE__|_WIN32|__linux__|__unix__|WG_WEB)\b)re");
    for (const Include& line : matchingLines(WG_SOURCE_DIR, platform)) {
        if (layerOf(line.file) > 0)
            ADD_FAILURE() << line.file << ":" << line.line << " asks for " << line.included;
    }
}

}  // namespace
