#include "engine/platform/main_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/platform/monkey.h"
#include "engine/platform/recorder.h"
#include "engine/platform/script_writer.h"
#include "engine/platform/window.h"
#include "engine/store/store.h"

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
    if (!declaredRunOptions().empty()) text += "options of the game, with any of the above:\n";
    for (const RunOptionInfo& o : declaredRunOptions()) {
        text += "  --" + o.name + " " + o.value + "\n      " + o.help + "\n";
    }
    return text;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "whirligo").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "whirligo").string();
    return "whirligo-data";
}

namespace {

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return false;
    out = std::stoull(text);
    return out <= max;
}

const RunOptionInfo* findDeclared(const std::string& arg) {
    if (arg.rfind("--", 0) != 0) return nullptr;
    for (const RunOptionInfo& o : declaredRunOptions()) {
        if (arg.compare(2, std::string::npos, o.name) == 0) return &o;
    }
    return nullptr;
}

}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string* error) {
    out = CommandLine{};
    bool dataGiven = false;
    bool headless = false;
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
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
            out.run.drawFrames = out.run.checkFrames = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--window") {
            if (!value(v)) return fail("--window needs a size WxH, for example 640x1136");
            auto x = v.find('x');
            uint64_t w = 0, h = 0;
            if (x == std::string::npos || !parseUnsigned(v.substr(0, x), 16384, w) ||
                !parseUnsigned(v.substr(x + 1), 16384, h) || w == 0 || h == 0)
                return fail("--window needs a size WxH in pixels (for example 640x1136), not '" + v + "'");
            out.run.windowSize = {static_cast<float>(w), static_cast<float>(h)};
        } else if (arg == "--data") {
            if (!value(v) || v.empty()) return fail("--data needs a folder");
            out.run.dataDir = v;
            dataGiven = true;
        } else if (arg == "--assets") {
            if (!value(v) || v.empty()) return fail("--assets needs a folder");
            std::error_code ec;
            if (!fs::is_directory(v, ec)) return fail("--assets: no such folder: " + v);
            out.run.assetsDir = v;
        } else if (arg == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !parseUnsigned(v, UINT64_MAX, s))
                return fail("--seed needs a whole number 0 or more");
            out.run.seed = s;
            out.seedGiven = true;
        } else if (arg == "--online") {
            if (!value(v) || (v != "yes" && v != "no")) return fail("--online needs yes or no");
            out.run.online = v == "yes";
        } else if (arg == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a file");
            out.script = v;
        } else if (arg == "--monkey") {
            uint64_t n = 0;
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
            out.dumpOnExit = v;
        } else if (const RunOptionInfo* declared = findDeclared(arg)) {
            if (!value(v)) return fail(arg + " needs " + declared->value);
            out.run.extra[declared->name] = v;
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }
    if (out.help || out.listScenes) return true;
    if (!out.monkey && (!out.monkeyStore.empty() || !out.monkeyPrepare.empty() || !out.monkeyStart.empty()))
        return fail("--store, --prepare and --start are for --monkey");
    if (!out.script.empty() && out.monkey) return fail("--script and --monkey cannot run together");
    if (!out.record.empty() && (headless || !out.script.empty() || out.monkey))
        return fail("--record is for play in the window");
    if (headless && out.script.empty() && !out.monkey)
        return fail("--headless needs --script FILE or --monkey N");
    out.run.headless = headless || !out.script.empty() || out.monkey.has_value();
    if (!dataGiven && !out.monkey) out.run.dataDir = defaultDataDir();
    if (!out.run.headless && !out.seedGiven) out.run.seed = static_cast<uint64_t>(std::time(nullptr));
    return true;
}

namespace {

// Far beyond any script a person or the monkey writes.
constexpr size_t kLargestScript = size_t(1) << 30;

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void closingLine(uint64_t frames, double wall) {
    double fps = wall > 0 ? static_cast<double>(frames) / wall : 0;
    std::printf("whirligo: %llu frames in %.3f s of wall time (%.0f frames per second)\n",
                static_cast<unsigned long long>(frames), wall, fps);
    std::fflush(stdout);
}

bool dumpOnExit(const CommandLine& cl) {
    if (cl.dumpOnExit.empty()) return true;
    std::string err;
    if (writeJsonFile(cl.dumpOnExit, dumpState(), &err)) return true;
    std::fprintf(stderr, "whirligo: %s\n", err.c_str());
    return false;
}

int runScriptFile(const CommandLine& cl, ApplicationFactory factory) {
    std::string text, why;
    // A FIFO would block and a folder would pass as an empty script: only a regular file is read.
    if (!readRegularFile(cl.script, kLargestScript, text, &why)) {
        std::fprintf(stderr, "whirligo: cannot read the script %s (%s)\n", cl.script.c_str(), why.c_str());
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    Headless h(cl.run, std::move(factory));
    if (!h.launch()) {
        std::fprintf(stderr, "whirligo: %s\n", h.error().c_str());
        return 1;
    }
    std::string message;
    int code = h.runScript(text, &message);
    if (code != 0) std::fprintf(stderr, "whirligo: %s: %s\n", cl.script.c_str(), message.c_str());
    if (!dumpOnExit(cl) && code == 0) code = 1;
    closingLine(h.framesRun(), secondsSince(started));
    return code;
}

// A crash during the monkey still says how to replay it.
uint64_t gMonkeySeed = 0;
int gMonkeyEvents = 0;
char gMonkeyScript[4096] = "";

void monkeyCrashed(int sig) {
    // Only calls that are safe in a signal handler.
    bool written = false;
    if (gMonkeyScript[0]) {
        int fd = ::open(gMonkeyScript, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            written = writeMonkeyScriptSoFar(fd);
            ::close(fd);
        }
    }
    char buf[4096 + 256];
    int n = std::snprintf(
        buf, sizeof buf,
        "monkey: FAILED: crashed (signal %d) at event %d; seed %llu; replay: whirligo --headless "
        "--monkey %d --seed %llu%s%s\n",
        sig, monkeyCurrentEvent(), static_cast<unsigned long long>(gMonkeySeed), gMonkeyEvents,
        static_cast<unsigned long long>(gMonkeySeed), written ? "; replay script: " : "",
        written ? gMonkeyScript : "");
    if (n > 0) (void)!write(STDERR_FILENO, buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The runner script that puts the given saved state in place: one `store` line per key.
bool storeAsScript(const std::string& file, const fs::path& scratch, std::string& script,
                   std::string* error) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        if (error) *error = "--store: no such file: " + file;
        return false;
    }
    // Read from a copy: opening a damaged store moves it aside, and the given file is not ours.
    const char* copyName = "given-store.sqlite";
    fs::copy_file(file, scratch / copyName, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (error) *error = "--store: cannot read " + file;
        return false;
    }
    ScriptWriter w;
    {
        auto given = Store::open(scratch, copyName);
        for (const auto& [key, value] : given->entries()) w.store(key, value);
    }
    for (const auto& entry : fs::directory_iterator(scratch, ec))
        if (entry.path().filename().string().rfind(copyName, 0) == 0) fs::remove(entry.path(), ec);
    script = w.text();
    return true;
}

int runMonkeyMode(const CommandLine& cl, ApplicationFactory factory) {
    // Always a fresh data folder: inside --data if given, else in the temporary folder.
    std::error_code ec;
    fs::path parent = cl.run.dataDir.empty() ? fs::temp_directory_path(ec) : fs::path(cl.run.dataDir);
    fs::create_directories(parent, ec);
    std::string pattern = (parent / "monkey-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "whirligo: cannot make a fresh data folder in %s\n", parent.c_str());
        return 2;
    }
    RunOptions run = cl.run;
    run.dataDir = pattern;

    MonkeyOptions mo;
    mo.events = *cl.monkey;
    mo.seed = run.seed;
    mo.startClass = cl.monkeyStart;
    std::string error;
    if (!cl.monkeyStore.empty() && !storeAsScript(cl.monkeyStore, run.dataDir, mo.prelude, &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return 2;
    }
    if (!cl.monkeyPrepare.empty()) {
        std::string text, why;
        if (!readRegularFile(cl.monkeyPrepare, kLargestScript, text, &why)) {
            std::fprintf(stderr, "whirligo: cannot read the script %s (%s)\n", cl.monkeyPrepare.c_str(),
                         why.c_str());
            return 2;
        }
        mo.prelude += text;
    }

    const std::string scriptFile = pattern + ".wgs";
    gMonkeySeed = run.seed;
    gMonkeyEvents = *cl.monkey;
    std::snprintf(gMonkeyScript, sizeof gMonkeyScript, "%s", scriptFile.c_str());
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, monkeyCrashed);

    auto started = std::chrono::steady_clock::now();
    Headless h(run, std::move(factory));
    MonkeyResult r;
    if (!h.launch()) {
        r.failure = h.error();
    } else {
        r = runMonkey(h, mo);
    }
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, SIG_DFL);
    gMonkeyScript[0] = 0;
    const double wall = secondsSince(started);
    std::string scenes;
    for (auto& s : r.scenes) scenes += (scenes.empty() ? "" : ", ") + s;
    std::printf("monkey: seed %llu, %d events, scenes visited: %s\n",
                static_cast<unsigned long long>(run.seed), r.events,
                scenes.empty() ? "none" : scenes.c_str());
    std::printf("monkey: %d events, %llu frames, %.0f events per second, slowest frame %.3f s\n", r.events,
                static_cast<unsigned long long>(h.framesRun()), wall > 0 ? r.events / wall : 0.0,
                r.slowestFrame);
    for (const auto& v : r.visits)
        std::printf("monkey: scene %s: %.1f s of play, first at event %d\n", v.scene.c_str(), v.seconds,
                    v.firstEvent);
    if (r.passed) {
        std::printf("monkey: passed\n");
    } else {
        ScriptWriter w;
        w.script(r.script);
        bool ok = !r.script.empty() && w.save(scriptFile, &error);
        std::printf("monkey: FAILED at event %d: %s; seed %llu; %s%s (data kept in %s)\n", r.events,
                    r.failure.c_str(), static_cast<unsigned long long>(run.seed),
                    ok ? "replay script: " : "no replay script", ok ? scriptFile.c_str() : "",
                    run.dataDir.c_str());
    }
    bool ok = dumpOnExit(cl) && r.passed;
    closingLine(h.framesRun(), wall);
    if (r.passed) {
        // Close the store before its folder goes.
        h.close();
        fs::remove_all(run.dataDir, ec);
    }
    return ok ? 0 : 1;
}

}  // namespace

int runMain(int argc, char** argv, ApplicationFactory factory) {
    CommandLine cl;
    std::string error;
    if (!parseCommandLine(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv, cl, &error)) {
        std::fprintf(stderr, "whirligo: %s\n%s", error.c_str(), usageText().c_str());
        return 2;
    }
    if (cl.help) {
        std::printf("%s", usageText().c_str());
        return 0;
    }
    if (cl.listScenes) {
        for (const std::string& name : SceneRegistry::shared().names()) std::printf("%s\n", name.c_str());
        return 0;
    }
    runOptions() = cl.run;
    if (cl.monkey) return runMonkeyMode(cl, std::move(factory));
    if (cl.run.headless) return runScriptFile(cl, std::move(factory));
    Recorder recorder;
    if (!cl.record.empty() && !recorder.open(cl.record, &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return 2;
    }
    WindowResult w = runWindow(
        cl.run, std::move(factory), [&] { return dumpOnExit(cl); }, &recorder);
    if (!cl.record.empty())
        std::printf("whirligo: recorded in %s; replay: whirligo --headless --data FOLDER --script %s\n",
                    cl.record.c_str(), cl.record.c_str());
    if (w.noDisplay) return 1;
    closingLine(w.frames, w.wallSeconds);
    return w.ok ? 0 : 1;
}

}  // namespace eng
