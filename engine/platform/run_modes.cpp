/*
 * Turns a command line into a run and an exit code. runMain answers the help and scene list
 * requests, checks the asset folder, then hands over to the monkey, the script runner or the
 * window. Each mode checks its files and folders before it starts the engine and returns 2 if one
 * is unusable; a run that fails later gives 1, or the script's own code. The modes share the dump
 * on exit and the closing line with the frame rate.
 */
#include "engine/platform/run_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/scene_registry.h"
#include "engine/gfx/pictures.h"
#include "engine/platform/headless.h"
#include "engine/platform/monkey.h"
#include "engine/platform/recorder.h"
#include "engine/platform/script_writer.h"
#include "engine/platform/window.h"
#include "engine/store/store.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Far beyond any script a person or the monkey writes.
constexpr size_t kLargestScript = size_t(1) << 30;

// Both watchForCrashes and stopWatchingForCrashes go through this list, so a signal added here is
// hooked and released together with the others.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};

// A steady clock, so setting the system time during a run does not bend the result.
double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void closingLine(uint64_t frames, double wall) {
    // 600 frames in 2 s give 300; a wall time of zero gives 0 instead of a division by zero.
    double fps = wall > 0 ? static_cast<double>(frames) / wall : 0;
    std::printf("whirligo: %llu frames in %.3f s of wall time (%.0f frames per second)\n",
                static_cast<unsigned long long>(frames), wall, fps);
    std::fflush(stdout);
}

// Has to run while the run's services are still in place, since dumpState reads them. With no file
// asked for, it counts as done.
bool dumpOnExit(const CommandLine& cl) {
    if (cl.dumpOnExit.empty()) return true;
    std::string err;
    if (writeJsonFile(cl.dumpOnExit, dumpState(), &err)) return true;
    std::fprintf(stderr, "whirligo: %s\n", err.c_str());
    return false;
}

// A runner script named on the command line; false, having said why, when it cannot be read.
bool readScript(const std::string& file, std::string& text) {
    std::string why;
    // A FIFO would block and a folder would pass as an empty script: only a regular file is read.
    if (readRegularFile(file, kLargestScript, text, &why)) return true;
    std::fprintf(stderr, "whirligo: cannot read the script %s (%s)\n", file.c_str(), why.c_str());
    return false;
}

// A game without its pictures would run as placeholders on black and end well: without a folder
// holding any, nothing runs. One missing picture is the cache's business (its placeholder).
bool assetsThere(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "whirligo: there is no asset folder %s (give it with --assets DIR)\n",
                     folder.c_str());
        return false;
    }
    // Looks at the top level only and stops at the first match. The extension is compared with its
    // case, so a folder holding only .PNG files counts as having none. An error while listing ends
    // the loop and is reported the same way.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".png") return true;
    std::fprintf(stderr,
                 "whirligo: the asset folder %s holds no pictures (give the game's with --assets DIR)\n",
                 folder.c_str());
    return false;
}

// ---- A runner script ----

int runScriptMode(const CommandLine& cl, ApplicationFactory factory) {
    std::string text;
    if (!readScript(cl.script, text)) return 2;
    // Taken before the launch, so the frame rate in the closing line includes the time to start
    // up.
    auto started = std::chrono::steady_clock::now();
    Headless h(cl.run, std::move(factory));
    if (!h.launch()) {
        std::fprintf(stderr, "whirligo: %s\n", h.error().c_str());
        return 1;
    }
    std::string message;
    int code = h.runScript(text, &message);
    if (code != 0) std::fprintf(stderr, "whirligo: %s: %s\n", cl.script.c_str(), message.c_str());
    // The dump comes first in the test, so a failed script leaves its state behind too. A failed
    // dump turns a success into 1 but does not hide the script's own code.
    if (!dumpOnExit(cl) && code == 0) code = 1;
    closingLine(h.framesRun(), secondsSince(started));
    return code;
}

// ---- The monkey ----

// A crash during the monkey still says how to replay it.
uint64_t gMonkeySeed = 0;
int gMonkeyEvents = 0;
// A fixed array, filled before the signals are hooked, so the handler can read the path without
// allocating. A zero first byte tells the handler that there is no file to write.
char gMonkeyScript[4096] = "";

// The script is written before the message is built, because the message says whether there is
// one. In a crash outside the monkey's run, such as during launch, writeMonkeyScriptSoFar returns
// false, and the message gives only the command with the event count and seed.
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
    // snprintf returns the length it wanted, which can be more than the buffer holds; the limit is
    // 4352 - 1 = 4351 bytes, leaving out the closing zero.
    if (n > 0) (void)!write(STDERR_FILENO, buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    // With the default action back in place, raise ends the process by the same signal, so the
    // parent sees a real crash. Otherwise it would lead back into this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void watchForCrashes(uint64_t seed, int events, const std::string& scriptFile) {
    gMonkeySeed = seed;
    gMonkeyEvents = events;
    std::snprintf(gMonkeyScript, sizeof gMonkeyScript, "%s", scriptFile.c_str());
    for (int sig : kCrashSignals) std::signal(sig, monkeyCrashed);
}

void stopWatchingForCrashes() {
    for (int sig : kCrashSignals) std::signal(sig, SIG_DFL);
    gMonkeyScript[0] = 0;
}

// Always a fresh data folder: inside --data if given, else in the temporary folder. False, having
// said why, when none can be made.
bool makeMonkeyFolder(const CommandLine& cl, std::string& folder) {
    std::error_code ec;
    fs::path parent = cl.run.dataDir.empty() ? fs::temp_directory_path(ec) : fs::path(cl.run.dataDir);
    // An error here is not reported on its own: mkdtemp then fails too, and its errno gives the
    // reason.
    fs::create_directories(parent, ec);
    // mkdtemp replaces the six X in this string, so folder ends up with the real name, such as
    // monkey-a1B2c3, of a folder that did not exist before.
    folder = (parent / "monkey-XXXXXX").string();
    if (mkdtemp(folder.data())) return true;
    std::fprintf(stderr, "whirligo: cannot make a fresh data folder in %s: %s\n", parent.c_str(),
                 std::strerror(errno));
    return false;
}

// The runner script that puts the given saved state in place: one `store` line per key.
bool storeAsScript(const std::string& file, const fs::path& scratch, std::string& script,
                   std::string* error) {
    std::error_code ec;
    if (std::string why = whyNotRegularFile(file); !why.empty()) {
        if (error) *error = "--store: cannot read the saved state " + file + ": " + why;
        return false;
    }
    // Read from a copy: opening a damaged store moves it aside, and the given file is not ours.
    const char* copyName = "given-store.sqlite";
    fs::copy_file(file, scratch / copyName, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (error) *error = "--store: cannot read " + file;
        return false;
    }
    ScriptWriter scriptWriter;
    {
        // Lives in a block of its own, so that the store is closed before its files are removed
        // below.
        auto given = Store::open(scratch, copyName);
        for (const auto& [key, value] : given->entries()) scriptWriter.store(key, value);
    }
    // Removes by the start of the name, because SQLite can leave companions such as
    // given-store.sqlite-wal. scratch is the data folder of the coming run, which must start
    // without them.
    for (const auto& entry : fs::directory_iterator(scratch, ec))
        if (entry.path().filename().string().rfind(copyName, 0) == 0) fs::remove(entry.path(), ec);
    script = scriptWriter.text();
    return true;
}

// The monkey's run from the command line: what it starts from (--store, then --prepare, --start).
// False, having said why, when a given file cannot be read.
bool monkeyOptions(const CommandLine& cl, const RunOptions& run, MonkeyOptions& mo) {
    mo.events = *cl.monkey;
    mo.seed = run.seed;
    mo.startClass = cl.monkeyStart;
    std::string error;
    // Must come before --prepare: storeAsScript replaces the prelude, while the prepared script is
    // added to its end and so runs with the saved keys already in place.
    if (!cl.monkeyStore.empty() && !storeAsScript(cl.monkeyStore, run.dataDir, mo.prelude, &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return false;
    }
    if (!cl.monkeyPrepare.empty()) {
        std::string text;
        if (!readScript(cl.monkeyPrepare, text)) return false;
        mo.prelude += text;
    }
    return true;
}

void reportMonkey(const MonkeyResult& r, const RunOptions& run, uint64_t frames, double wall,
                  const std::string& scriptFile) {
    std::string scenes;
    for (auto& s : r.scenes) scenes += (scenes.empty() ? "" : ", ") + s;
    std::printf("monkey: seed %llu, %d events, scenes visited: %s\n",
                static_cast<unsigned long long>(run.seed), r.events,
                scenes.empty() ? "none" : scenes.c_str());
    std::printf("monkey: %d events, %llu frames, %.0f events per second, slowest frame %.3f s\n", r.events,
                static_cast<unsigned long long>(frames), wall > 0 ? r.events / wall : 0.0, r.slowestFrame);
    for (const auto& v : r.visits)
        std::printf("monkey: scene %s: %.1f s of play, first at event %d\n", v.scene.c_str(), v.seconds,
                    v.firstEvent);
    if (r.passed) {
        std::printf("monkey: passed\n");
        return;
    }
    ScriptWriter scriptWriter;
    scriptWriter.script(r.script);
    std::string error;
    // A failed launch leaves r.script empty, and then no file is saved.
    bool ok = !r.script.empty() && scriptWriter.save(scriptFile, &error);
    std::printf("monkey: FAILED at event %d: %s; seed %llu; %s%s (data kept in %s)\n", r.events,
                r.failure.c_str(), static_cast<unsigned long long>(run.seed),
                ok ? "replay script: " : "no replay script", ok ? scriptFile.c_str() : "",
                run.dataDir.c_str());
}

int runMonkeyMode(const CommandLine& cl, ApplicationFactory factory) {
    // A copy, since the data folder is replaced by a fresh one while the command line stays as
    // given.
    RunOptions run = cl.run;
    if (!makeMonkeyFolder(cl, run.dataDir)) return 2;
    MonkeyOptions mo;
    if (!monkeyOptions(cl, run, mo)) return 2;

    // Beside the data folder, not in it: /tmp/monkey-a1B2c3 gets /tmp/monkey-a1B2c3.wgs. The crash
    // handler and the report both write to this path.
    const std::string scriptFile = run.dataDir + ".wgs";
    // Hooked before the front-end is made, so a crash during launch is reported too.
    watchForCrashes(run.seed, *cl.monkey, scriptFile);
    auto started = std::chrono::steady_clock::now();
    Headless h(run, std::move(factory));
    MonkeyResult r;
    if (!h.launch()) {
        // passed stays false, so the report takes its failure branch, at event 0.
        r.failure = h.error();
    } else {
        r = runMonkey(h, mo);
    }
    stopWatchingForCrashes();
    const double wall = secondsSince(started);
    reportMonkey(r, run, h.framesRun(), wall, scriptFile);
    // The dump is made for a failed run as well, and before h.close() takes the state away. If
    // only the dump fails, the exit code is 1 although the monkey passed.
    bool ok = dumpOnExit(cl) && r.passed;
    closingLine(h.framesRun(), wall);
    // A failed run keeps its folder, which the report names.
    if (r.passed) {
        // Close the store before its folder goes.
        h.close();
        std::error_code ec;
        fs::remove_all(run.dataDir, ec);
    }
    return ok ? 0 : 1;
}

// ---- Play in the window ----

int runWindowMode(const CommandLine& cl, ApplicationFactory factory) {
    Recorder recorder;
    std::string error;
    // Opened before the window, so a file that cannot be written ends the program with no window
    // shown.
    if (!cl.record.empty() && !recorder.open(cl.record, &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return 2;
    }
    // The dump goes in as a callback, so that it can be made while the run is still alive. The
    // recorder is passed even when nothing is recorded; its isOpen() tells the two cases apart.
    WindowResult w = runWindow(
        cl.run, std::move(factory), [&] { return dumpOnExit(cl); }, &recorder);
    if (!cl.record.empty())
        std::printf("whirligo: recorded in %s; replay: whirligo --headless --data FOLDER --script %s\n",
                    cl.record.c_str(), cl.record.c_str());
    if (w.noDisplay) return 1;
    closingLine(w.frames, w.wallSeconds);
    std::printf("whirligo: %llu frames presented (the others changed nothing on the screen)\n",
                static_cast<unsigned long long>(w.presented));
    return w.ok ? 0 : 1;
}

}  // namespace

int runMain(int argc, char** argv, ApplicationFactory factory) {
    CommandLine cl;
    std::string error;
    // Skips the program's name; an argc of 0 becomes an empty list and not a count of -1.
    if (!parseCommandLine(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv, cl, &error)) {
        std::fprintf(stderr, "whirligo: %s (see --help)\n", error.c_str());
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
    // Comes after the help and the scene list, which therefore work without any assets. With no
    // folder given, the one Pictures already uses is checked.
    if (!assetsThere(cl.run.assetsDir.empty() ? Pictures::assetFolder() : cl.run.assetsDir)) return 2;
    runOptions() = cl.run;
    // Tested before headless, so the monkey wins when both are set.
    if (cl.monkey) return runMonkeyMode(cl, std::move(factory));
    if (cl.run.headless) return runScriptMode(cl, std::move(factory));
    return runWindowMode(cl, std::move(factory));
}

}  // namespace eng
