// Aims a scripted play at pictures so that it replays on any screen: the play is replayed at the
// design size, and every touch that goes down at the centre of a picture on screen (a test's tap on
// a node) is written as `@Picture.png` instead of its design point, so that on another screen it
// goes down wherever that picture is there (a button of the scene layer moves with the screen's
// shape; the play layer does not). The lift of such a touch where it went down is aimed at what is
// centred there by then; moves and lifts elsewhere keep their points (they lead into the play layer).
// Usage: aim_plays IN.wgs OUT.wgs   (scripts/record_plays.sh runs it on every play it records)

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/gfx/draw_list.h"
#include "engine/platform/headless.h"
#include "host/game_hosts.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::optional<eng::Vec2> pointAt(const std::vector<std::string>& words, size_t at) {
    if (words.size() < at + 2) return std::nullopt;
    try {
        return eng::Vec2{std::stof(words[at]), std::stof(words[at + 1])};
    } catch (...) {
        return std::nullopt;
    }
}

// The front-most picture on screen centred on the point, as `@Name#n` counts it (see
// Headless::pictureCentre), or nothing.
std::optional<std::string> aimAt(const eng::Headless& h, eng::Vec2 p) {
    eng::Stage& stage = eng::Stage::shared();
    eng::Scene* scene = stage.sceneToDraw();
    if (!scene) return std::nullopt;
    std::vector<eng::DrawItem> items;
    eng::collectDrawList(*scene, eng::Affine::identity(), items);
    const eng::Rect screen{stage.visibleOrigin(), stage.visibleSize()};
    std::map<std::string, int> seen;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->opacity <= 0) continue;
        const std::string name = fs::path(it->node->pictureName()).filename().string();
        if (name.empty() || name.find_first_of(" \t#") != std::string::npos) continue;
        const eng::Size size = it->node->contentSize();
        const eng::Rect box = it->world.applyToRect({0, 0, size.width, size.height});
        if (!box.intersectsRect(screen)) continue;
        const int n = ++seen[name];
        const eng::Vec2 c = h.worldToDesign(box.center());
        if (std::fabs(c.x - p.x) < 0.01f && std::fabs(c.y - p.y) < 0.01f)
            return "@" + name + (n > 1 ? "#" + std::to_string(n) : "");
    }
    return std::nullopt;
}

// The line with the point at word `at` (two words) in place of `aim`.
std::string aimed(const std::vector<std::string>& words, size_t at, const std::string& aim) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i == at + 1) continue;
        out += (out.empty() ? "" : " ") + (i == at ? aim : words[i]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: aim_plays IN.wgs OUT.wgs\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const fs::path data = fs::temp_directory_path() / ("wg_aim_plays_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::RunOptions o;
    o.headless = true;
    o.windowSize = {640, 1136};
    o.dataDir = data.string();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
        if (line.rfind("# seed ", 0) == 0) o.seed = std::stoull(line.substr(7));
    }
    eng::Headless h(o, [] { return std::make_unique<GameApplication>(gameHosts()); });
    if (!h.launch()) {
        std::fprintf(stderr, "aim_plays: %s\n", h.error().c_str());
        return 1;
    }
    std::ostringstream out;
    std::string downAt, downAim;  // where the last touch went down, and what it was aimed at
    int aims = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        const std::vector<std::string> words = wordsOf(line);
        const std::string verb = words.empty() ? "" : words[0];
        if (verb == "down" || verb == "tap" || verb == "drag") {
            const auto p = pointAt(words, 1);
            const auto aim = p ? aimAt(h, *p) : std::nullopt;
            downAt = words.size() >= 3 ? words[1] + " " + words[2] : "";
            downAim = aim.value_or("");
            if (aim) {
                line = aimed(words, 1, *aim);
                ++aims;
            }
        } else if (verb == "up" && words.size() == 3 && !downAim.empty() &&
                   words[1] + " " + words[2] == downAt) {
            // What is centred there now: a tapped picture may have changed (a switch turned on).
            if (const auto aim = aimAt(h, *pointAt(words, 1))) line = aimed(words, 1, *aim);
        }
        out << line << "\n";
        if (words.empty() || verb[0] == '#') continue;
        std::string message;
        if (h.runScript(lines[n], &message) != 0) {
            std::fprintf(stderr, "aim_plays: %s, line %zu: %s\n", argv[1], n + 1, message.c_str());
            return 1;
        }
    }
    h.close();
    fs::remove_all(data);
    std::ofstream(argv[2]) << out.str();
    std::printf("aim_plays: %s: %d touches aimed at pictures\n", argv[2], aims);
    return 0;
}
