/*
 * Sets up and takes down the process-wide services a run uses: stage, store, sound, host and
 * links. prepareRun comes first, then startApplication, then stepStage for each frame, and endRun
 * last. dumpState collects what those services hold into one JSON document, so it has to be called
 * before endRun replaces them. The two file writers turn a document into text before they open
 * anything.
 */
#include "engine/platform/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/png_file.h"
#include "engine/platform/host.h"
#include "engine/store/store.h"

namespace eng {

namespace fs = std::filesystem;

// Takes ownership of audio and host. When the data folder cannot be made it returns before the
// store, sound and host are replaced, but the stage has already been reset and runOptions()
// already holds the new options.
bool prepareRun(const RunOptions& options, std::unique_ptr<Audio> audio, std::unique_ptr<Host> host,
                std::string* error) {
    Stage& stage = Stage::shared();
    stage.reset();
    beginRun();
    stage.setFrameSize(options.windowSize);
    runOptions() = options;
    setDesignPointMapper({});

    if (!options.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(options.dataDir, ec);
        std::error_code isFolder;
        // Whether a folder is there now decides, not the result of creating it. ec is kept apart
        // because it supplies the reason for the message.
        if (!fs::is_directory(options.dataDir, isFolder)) {
            const std::string why = ec ? ec.message() : "something else of that name is there";
            if (error) *error = "cannot make the data folder " + options.dataDir + ": " + why;
            return false;
        }
        Store::installShared(Store::open(options.dataDir));
        // A photo save cut short by a kill left its temporary file; nothing will ever finish it.
        removeUnfinishedSaves(options.dataDir);
    } else {
        Store::installShared(Store::inMemory());
    }
    stage.setWritablePath(options.dataDir);
    if (!options.assetsDir.empty()) {
        Audio::setAssetFolder(options.assetsDir);
        Pictures::setAssetFolder(options.assetsDir);
    }

    Audio::install(audio ? std::move(audio) : std::make_unique<RecordingAudio>());
    Audio::setClock([] { return Stage::shared().time(); });
    if (!host) host = std::make_unique<Host>();
    host->setOnline(options.online);
    Host::install(std::move(host));
    // The host is looked up when a link is opened, so one installed later answers as well.
    stage.setURLOpener([](const std::string& url) { return Host::shared().openURL(url); });
    random::seed(options.seed);
    return true;
}

// An empty factory and one that returns null end the same way. app is filled in before launching,
// so a caller still owns an application that declined and can pass it to endRun.
bool startApplication(const ApplicationFactory& factory, std::unique_ptr<Application>& app,
                      std::string* error) {
    app = factory ? factory() : nullptr;
    if (!app) {
        if (error) *error = "no application to run";
        return false;
    }
    if (!app->applicationDidFinishLaunching()) {
        if (error) *error = "the application did not start";
        return false;
    }
    return true;
}

// Front-ends step through here and not through the stage directly, or failed saves would not be
// tried again.
void stepStage() {
    Stage::shared().step();
    Store::shared().retryPending();
}

// The second reset clears whatever the application's destructor left on the stage. The store is
// replaced only after that, so anything saved during the teardown still goes to this run's store.
void endRun(std::unique_ptr<Application> app) {
    // Scenes go before the application that made them.
    Stage::shared().reset();
    app.reset();
    Stage::shared().reset();
    Store::installShared(nullptr);
    Audio::install(nullptr);
    Audio::setClock({});
    Host::install(nullptr);
    Stage::shared().setURLOpener({});
    setDesignPointMapper({});
}

nlohmann::json dumpState() {
    Stage& stage = Stage::shared();
    nlohmann::json j;
    Scene* scene = stage.runningScene();
    j["scene"] = scene ? nlohmann::json(scene->layerClass()) : nlohmann::json(nullptr);
    j["time"] = stage.time();
    j["frame"] = stage.frame();
    // The game's own sections; the keys are there (empty) until it registers them.
    j["globals"] = nlohmann::json::object();
    j["layout"] = nlohmann::json::object();
    j["store"] = Store::shared().toJson();
    j["audio"] = Audio::shared().toJson();
    j["host"] = Host::shared().toJson();
    for (auto& [name, fn] : stage.dumpSections()) {
        // These four names belong to the runner, and a game section using one is dropped. A
        // section called globals, layout, store, audio or host replaces the value set above.
        if (name == "scene" || name == "time" || name == "frame" || name == "tree") continue;
        j[name] = fn();
    }
    j["tree"] = scene ? dumpNode(*scene) : nlohmann::json(nullptr);
    return j;
}

namespace {

// Saved strings may hold any bytes (a damaged save, a script's value): bytes that are not UTF-8 are
// written as U+FFFD instead of failing the dump, and the file is only opened once the text is made.
std::string jsonText(const nlohmann::json& json) {
    return json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

}  // namespace

bool writeJsonFileBeneath(const std::string& folder, const std::string& name, const nlohmann::json& json,
                          std::string* error) {
    const std::string text = jsonText(json);
    std::string why;
    // Not blocking on a FIFO that no one reads.
    const int fd = openBeneath(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, &why);
    bool ok = fd >= 0;
    // A write may take only part of the text: if the first of 10000 bytes takes 4096, the next
    // starts at byte 4096 with 5904 to go.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(errno);
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // close can be the first to report a failed write, so its result counts. ok is tested last:
    // the descriptor is closed either way, and an earlier reason is not overwritten.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok && error) *error = "cannot write " + name + " (" + why + ")";
    return ok;
}

bool writeJsonFile(const std::string& file, const nlohmann::json& json, std::string* error) {
    const std::string text = jsonText(json);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (!out) {
        if (error) *error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace eng
