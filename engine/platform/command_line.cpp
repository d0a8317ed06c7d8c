/*
 * Turns the program's arguments into a CommandLine, or into one message that says what is wrong.
 * Parsing goes in two steps: a loop reads each argument and checks its value by itself, then the
 * combinations are checked and the values that depend on several options are filled in. Options
 * declared by the game are looked up in the shared registry, which also supplies their part of the
 * usage text, so they must be declared before either is asked for.
 */
#include "engine/platform/command_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace eng {

namespace fs = std::filesystem;

std::string usageText() {
    std::string text =
        "usage:\n"
        "  whirligo [--window WxH] [--data DIR] [--assets DIR] [--seed N] [--dump-on-exit FILE]\n"
        "           [--record FILE]\n"
        "  whirligo --headless [--window WxH] [--data DIR] [--assets DIR] [--seed N] [--online yes|no]\n"
        "           [--dump-on-exit FILE] [--draw-frames] [--check-frames] --script FILE\n"
        "  whirligo --headless --monkey N [--seed N] [--data DIR] [--store FILE] [--prepare SCRIPT]\n"
        "           [--start CLASS]\n"
        "  whirligo --list-scenes\n"
        "The monkey runs in a fresh folder inside --data (or the temporary folder). It starts from the\n"
        "saved state in FILE and after the runner script SCRIPT, if given, from a new scene of CLASS,\n"
        "and on a failure writes a runner script that replays it beside the folder it keeps.\n"
        "shot and dump write below the current folder; expect file looks below the data folder.\n"
        "--draw-frames draws every frame as the window would; --check-frames also draws each whole and\n"
        "fails the script at the first frame that differs from what the window would show.\n"
        "--record writes the play in the window as a runner script that replays it headless; F12 in the\n"
        "window writes a dump and a screenshot of the frame into the data folder and marks it there.\n";
    // The heading appears only when the game has declared something to list under it.
    if (!declaredRunOptions().empty()) text += "options of the game, with any of the above:\n";
    for (const RunOptionInfo& o : declaredRunOptions()) {
        text += "  --" + o.name + " " + o.value + "\n      " + o.help + "\n";
    }
    return text;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset; otherwise the folder would become a
    // relative one.
    if (xdg && *xdg) return (fs::path(xdg) / "whirligo").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "whirligo").string();
    // Relative to the current folder; parseCommandLine makes it absolute.
    return "whirligo-data";
}

namespace {

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
    // Digits only, because stoull would accept a sign or leading spaces and wrap -1 to a huge
    // number. Nineteen digits fit in 64 bits whatever they are, so stoull cannot throw; a number
    // of twenty digits is refused even if it would fit.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return false;
    out = std::stoull(text);
    return out <= max;
}

const RunOptionInfo* findDeclared(const std::string& arg) {
    if (arg.rfind("--", 0) != 0) return nullptr;
    for (const RunOptionInfo& o : declaredRunOptions()) {
        // Compares what follows the two dashes with the whole name, so a shortened name does not
        // match.
        if (arg.compare(2, std::string::npos, o.name) == 0) return &o;
    }
    return nullptr;
}

}  // namespace

// `argv` holds the arguments alone: the loop starts at 0, and a program name there would be
// refused as unknown. When an option is repeated the last value stands. After a failure `out`
// keeps what was read up to then, so it is of use only when the result is true.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string* error) {
    out = CommandLine{};
    bool dataGiven = false;
    bool headless = false;
    // Gives false so that a caller can report and leave in one statement; `error` may be null.
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as it stands, even one beginning with dashes, and moves `i` past
        // it so that the loop does not read it as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--draw-frames") {
            out.run.drawFrames = true;
        } else if (arg == "--check-frames") {
            // Comparing needs the frames drawn, so this switches on both.
            out.run.drawFrames = out.run.checkFrames = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--window") {
            if (!value(v)) return fail("--window needs a size WxH, for example 640x1136");
            auto x = v.find('x');
            uint64_t w = 0, h = 0;
            // The sides are parsed without a limit of their own, so that 5000x100 gets the message
            // about the largest window below and not the one about the form WxH.
            if (x == std::string::npos || !parseUnsigned(v.substr(0, x), UINT64_MAX, w) ||
                !parseUnsigned(v.substr(x + 1), UINT64_MAX, h) || w == 0 || h == 0)
                return fail("--window needs a size WxH in pixels (for example 640x1136), not '" + v + "'");
            const std::string largest = std::to_string(kLargestWindowSide);
            if (std::max(w, h) > static_cast<uint64_t>(kLargestWindowSide))
                return fail("--window " + v + " is larger than the largest window, " + largest + "x" +
                            largest);
            out.run.windowSize = {static_cast<float>(w), static_cast<float>(h)};
        } else if (arg == "--data") {
            if (!value(v) || v.empty()) return fail("--data needs a folder");
            out.run.dataDir = v;
            dataGiven = true;
        } else if (arg == "--assets") {
            if (!value(v) || v.empty()) return fail("--assets needs a folder");
            std::error_code ec;
            // The form with an error code does not throw: a path that cannot be examined is
            // refused like a missing folder.
            if (!fs::is_directory(v, ec)) return fail("--assets: no such folder: " + v);
            out.run.assetsDir = v;
        } else if (arg == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !parseUnsigned(v, UINT64_MAX, s))
                return fail("--seed needs a whole number 0 or more");
            out.run.seed = s;
            // Remembered apart from the value, since a seed equal to the default must still keep
            // the clock from replacing it.
            out.seedGiven = true;
        } else if (arg == "--online") {
            if (!value(v) || (v != "yes" && v != "no")) return fail("--online needs yes or no");
            out.run.online = v == "yes";
        } else if (arg == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a file");
            out.script = v;
        } else if (arg == "--monkey") {
            uint64_t n = 0;
            // The limit keeps the count well within an int for the cast below.
            if (!value(v) || !parseUnsigned(v, 100000000, n))
                return fail("--monkey needs a number of events");
            out.monkey = static_cast<int>(n);
        } else if (arg == "--store" || arg == "--prepare" || arg == "--start") {
            if (!value(v) || v.empty())
                return fail(arg + (arg == "--start" ? " needs a scene class" : " needs a file"));
            (arg == "--store"     ? out.monkeyStore
             : arg == "--prepare" ? out.monkeyPrepare
                                  : out.monkeyStart) = v;
        } else if (arg == "--list-scenes") {
            out.listScenes = true;
        } else if (arg == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file");
            out.record = v;
        } else if (arg == "--dump-on-exit") {
            if (!value(v) || v.empty()) return fail("--dump-on-exit needs a file");
            // The built-in options come first in this chain, so a declared option with the same
            // name as one of them is not reached.
            out.dumpOnExit = v;
        } else if (const RunOptionInfo* declared = findDeclared(arg)) {
            // Unlike the built-in options that take a file or folder, an empty value passes here;
            // refusing it is up to the option's own check.
            if (!value(v)) return fail(arg + " needs " + declared->value);
            std::string why;
            if (declared->check && !declared->check(v, &why)) return fail(arg + " " + v + ": " + why);
            out.run.extra[declared->name] = v;
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }
    // These two need no run, so the rules on combinations and the defaults below are skipped and
    // the data folder may still be empty. A bad argument anywhere on the line has already failed
    // in the loop.
    if (out.help || out.listScenes) return true;
    // `monkey` is tested for being given, not for its number, so `--monkey 0` counts as a monkey
    // run here and below.
    if (!out.monkey && (!out.monkeyStore.empty() || !out.monkeyPrepare.empty() || !out.monkeyStart.empty()))
        return fail("--store, --prepare and --start are for --monkey");
    if (!out.script.empty() && out.monkey) return fail("--script and --monkey cannot run together");
    // A script or a monkey makes the run headless even without `--headless`, so all three are
    // ruled out.
    if (!out.record.empty() && (headless || !out.script.empty() || out.monkey))
        return fail("--record is for play in the window");
    if (headless && out.script.empty() && !out.monkey)
        return fail("--headless needs --script FILE or --monkey N");
    // Settled only after the checks above, which need to know whether `--headless` itself was
    // given.
    out.run.headless = headless || !out.script.empty() || out.monkey.has_value();
    // A monkey run without `--data` keeps the folder empty, so the player's own saved state is not
    // named as its folder.
    if (!dataGiven && !out.monkey) out.run.dataDir = defaultDataDir();
    // Once, here: the folder holds photos that are read back by path, and a relative path would be
    // taken for a name in the asset folder.
    if (!out.run.dataDir.empty()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(out.run.dataDir, ec);
        // From /work, `a/../data` becomes `/work/data`; the dots are resolved in the text alone,
        // without following links. If the current folder cannot be found, the path stays as given.
        if (!ec) out.run.dataDir = absolute.lexically_normal().string();
    }
    // Only play in the window gets a seed from the clock. A headless run keeps the fixed default,
    // so that the same script meets the same seed each time.
    if (!out.run.headless && !out.seedGiven) out.run.seed = static_cast<uint64_t>(std::time(nullptr));
    return true;
}

}  // namespace eng
