/*
 * Turns the command line into one run and its result into the exit code. Help and the scene list
 * answer at once; otherwise the monkey comes first, then the headless script, then the window. The
 * code is 0 for success, 1 for a failed run, and 2 for bad arguments, unusable files or folders,
 * or a script error. The monkey mode also shares a few globals with a signal handler, so that a
 * crash can still report its seed and script.
 */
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

namespace {

// Far beyond any script a person or the monkey writes.
constexpr size_t kLargestScript = size_t(1) << 30;

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void closingLine(uint64_t frames, double wall) {
    // 600 frames in 2 s print as 300; a wall time of zero prints 0 instead of dividing by it.
    double fps = wall > 0 ? static_cast<double>(frames) / wall : 0;
    std::printf("whirligo: %llu frames in %.3f s of wall time (%.0f frames per second)\n",
                static_cast<unsigned long long>(frames), wall, fps);
    std::fflush(stdout);
}

bool dumpOnExit(const CommandLine& cl) {
    // No file asked for counts as success, so callers can fold the result into their exit code.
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
    // The dump is tried first, so a failed script leaves one as well. A dump that fails turns 0
    // into 1 but never hides the script's own 1 or 2.
    if (!dumpOnExit(cl) && code == 0) code = 1;
    closingLine(h.framesRun(), secondsSince(started));
    return code;
}

// A crash during the monkey still says how to replay it.
uint64_t gMonkeySeed = 0;
// The number of events asked for, which the replay command repeats; the event reached comes from
// monkeyCurrentEvent.
int gMonkeyEvents = 0;
char gMonkeyScript[4096] = "";

void monkeyCrashed(int sig) {
    // Only calls that are safe in a signal handler.
    bool written = false;
    // The name is set only while a monkey run is on; when it is empty, the message goes out
    // without a script.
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
    // snprintf returns the length the whole text would have had, so a cut message gives an n past
    // the buffer; the min stops at the last byte before the terminator.
    if (n > 0) (void)!write(STDERR_FILENO, buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    // With the default action back, raising the signal again ends the process by that signal, so
    // the parent sees a crash and not a normal exit.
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
        // The block ends the copy's store before its files are deleted.
        auto given = Store::open(scratch, copyName);
        for (const auto& [key, value] : given->entries()) w.store(key, value);
    }
    // Matches by prefix, because SQLite may leave side files such as given-store.sqlite-wal next
    // to the copy. The scratch folder is also the run's data folder, so the copy should not stay
    // in it.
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
    // mkdtemp overwrites the X's in place, so from here on pattern is the real folder name.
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
        // Appended after the stored state, so the prepare script runs on top of it.
        mo.prelude += text;
    }

    // Beside the data folder and not in it: the folder monkey-Ab12Cd gets the script
    // monkey-Ab12Cd.wgs.
    const std::string scriptFile = pattern + ".wgs";
    gMonkeySeed = run.seed;
    gMonkeyEvents = *cl.monkey;
    std::snprintf(gMonkeyScript, sizeof gMonkeyScript, "%s", scriptFile.c_str());
    // Set after the globals the handler reads and before the launch, so a crash while starting is
    // reported too.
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
    // dumpOnExit stands first so that a failed run is dumped too, and the line has to come before
    // the close below.
    bool ok = dumpOnExit(cl) && r.passed;
    closingLine(h.framesRun(), wall);
    // A failed run keeps its data folder, which the message above names.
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
    // Skips the program's name; with argc 0 there is none, so the parser gets a count of 0.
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
    // Opened before the window, so a recording file that cannot be opened ends the program with 2
    // and no window. Without --record the recorder is still passed on, unopened.
    if (!cl.record.empty() && !recorder.open(cl.record, &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return 2;
    }
    WindowResult w = runWindow(
        cl.run, std::move(factory), [&] { return dumpOnExit(cl); }, &recorder);
    if (!cl.record.empty())
        std::printf("whirligo: recorded in %s; replay: whirligo --headless --data FOLDER --script %s\n",
                    cl.record.c_str(), cl.record.c_str());
    // Without a display no closing line is printed.
    if (w.noDisplay) return 1;
    closingLine(w.frames, w.wallSeconds);
    return w.ok ? 0 : 1;
}

}  // namespace eng
