// Frame times of real play (in the main thread's processor time): every scripted play in tests/play is
// replayed headless with every frame drawn at 640 x 1136, as the window would draw it. Per scene: the median,
// 95th percentile and worst frame, each as a ratio to a plain copy of a 640 x 1136 frame measured in the same
// run; per scene change (the frame that creates the next scene up to the end of its fade): the worst frame in
// milliseconds; and the peak resident memory of the whole play-through, all plays in one process
// as one player would play them. Launch to the first drawn frame of the home screen is timed apart, in
// the main thread's processor time and in wall time; a play's first frame, which ends its launch, is
// left out of the play and given apart.
// Pictures are decoded and photos encoded by background workers, which the headless runner waits for
// at every frame: the wall time the main thread spent waiting for them is given per scene change and
// in all, and so is the processor time the work took (on the workers, and on the main thread when it
// needed a picture no worker had begun).
// Goals: median at most 3 copies and p95 at most 5 in every scene; no frame over 16.7 ms;
// peak memory at most 150 MB.
// Run: build/tests/real_play_bench (the table goes to stdout; the counters sum it up). With
// WG_FRAMES_CSV=FILE every frame goes to FILE too (play, frame, scene, ms, share repainted), to find the
// slow ones.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/headless.h"
#include "host/game_hosts.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 1136;

// Frames are timed in the main thread's processor time: on a shared, loaded machine wall time
// mostly measures the other processes.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The reference: one plain copy of a frame, the median of many.
double copyMs() {
    std::vector<std::uint32_t> a(static_cast<size_t>(kWidth) * kHeight, 0x12345678u), b(a.size());
    std::vector<double> t;
    for (int i = 0; i < 200; ++i) {
        double t0 = cpuMs();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
        t.push_back(cpuMs() - t0);
        a[static_cast<size_t>(i)] = b[static_cast<size_t>(i) + 1];
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

double residentMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

std::vector<fs::path> plays() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(fs::path(WG_SOURCE_DIR) / "tests" / "play", ec))
        if (e.path().extension() == ".wgs") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

eng::RunOptions optionsFor(const std::string& script, const fs::path& data) {
    eng::RunOptions o;
    o.headless = true;
    o.windowSize = {kWidth, kHeight};
    o.dataDir = data.string();
    o.assetsDir = (fs::path(WG_BINARY_DIR) / "assets").string();
    o.drawFrames = true;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# seed ", 0) == 0) o.seed = std::stoull(line.substr(7));
    return o;
}

std::string sceneName(eng::Scene* s) {
    return s ? s->layerClass() : "none";
}

double waitedMs() {
    return eng::Stage::shared().workers().stats().mainWaitSeconds * 1e3;
}

struct Tally {
    std::map<std::string, std::vector<double>> scenes;     // steady frames by the scene drawn
    std::map<std::string, std::vector<double>> repainted;  // share of the frame drawn again
    std::map<std::string, double> changes;                 // worst frame by "from -> to"
    std::map<std::string, double> changeWaits;             // main thread's wait for workers, by change
    double waited = 0;                                     // the same over every frame
    double workerCpuMs = 0, inlineCpuMs = 0;
    std::uint64_t jobs = 0;
    double worst = 0;
    std::string worstWhere;
    double peakMb = 0;
    double firstFrame = 0;  // the worst first frame after a launch
    std::FILE* csv = nullptr;
};

// Replays one play, drawing every frame; false with the runner's message if it did not run through.
bool replay(const fs::path& file, Tally& tally, std::string* error) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fs::path data = fs::temp_directory_path() / ("wg_real_play_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::Headless h(optionsFor(text.str(), data),
                    [] { return std::make_unique<GameApplication>(gameHosts()); });
    if (!h.launch()) {
        *error = h.error();
        return false;
    }
    eng::Stage& stage = eng::Stage::shared();
    // The scene that ran the frame before, by name: it may be gone by now.
    eng::Scene* last = stage.runningScene();
    std::string lastName = sceneName(last);
    std::string change;  // the scene change under way, if any
    const eng::Workers::Stats before = stage.workers().stats();
    double frameStart = cpuMs();
    double waitStart = waitedMs();
    h.setFrameObserver([&](double) {
        double end = cpuMs(), ms = end - frameStart;
        double waited = waitedMs() - waitStart;
        tally.waited += waited;
        eng::Scene* now = stage.runningScene();
        if (h.framesRun() == 1) {
            // The frame a play's launch ends with (the game started on its saved state): launch, not
            // play; it is timed with the launch below.
            tally.firstFrame = std::max(tally.firstFrame, ms);
            last = now;
            lastName = sceneName(now);
            frameStart = cpuMs();
            waitStart = waitedMs();
            return;
        }
        if (now != last || sceneName(now) != lastName) change = lastName + " -> " + sceneName(now);
        last = now;
        lastName = sceneName(now);
        const std::string drawn = sceneName(stage.sceneToDraw());
        const double repainted =
            static_cast<double>(eng::Renderer::shared().lastRepainted()) / (kWidth * kHeight);
        if (!change.empty()) {
            double& w = tally.changes[change];
            w = std::max(w, ms);
            tally.changeWaits[change] += waited;
            if (!stage.isInTransition()) change.clear();
        } else {
            tally.scenes[drawn].push_back(ms);
            tally.repainted[drawn].push_back(repainted);
        }
        if (ms > tally.worst) {
            tally.worst = ms;
            tally.worstWhere = file.stem().string() + ", " + drawn;
        }
        tally.peakMb = std::max(tally.peakMb, residentMb());
        if (tally.csv)
            std::fprintf(tally.csv, "%s,%llu,%s,%.3f,%.4f\n", file.stem().c_str(),
                         static_cast<unsigned long long>(h.framesRun()), drawn.c_str(), ms, repainted);
        frameStart = cpuMs();
        waitStart = waitedMs();
    });
    int code = h.runScript(text.str(), error);
    const eng::Workers::Stats after = stage.workers().stats();
    tally.workerCpuMs += (after.workerCpuSeconds - before.workerCpuSeconds) * 1e3;
    tally.inlineCpuMs += (after.inlineCpuSeconds - before.inlineCpuSeconds) * 1e3;
    tally.jobs += after.jobs - before.jobs;
    h.close();
    fs::remove_all(data);
    return code == 0;
}

// Launch to the first drawn frame of the home screen: the splash's frames are stepped, not drawn.
// Main thread's processor time, and wall time in `wallMs`.
double launchToHomeMs(double* wallMs) {
    fs::path data = fs::temp_directory_path() / ("wg_real_play_launch_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::RunOptions o = optionsFor("", data);
    o.drawFrames = false;
    double t0 = cpuMs();
    auto wall0 = std::chrono::steady_clock::now();
    eng::Headless h(o, [] { return std::make_unique<GameApplication>(gameHosts()); });
    h.launch();
    for (int i = 0; i < 600 && sceneName(eng::Stage::shared().runningScene()) != "Main_Scrren"; ++i)
        h.frame();
    cairo_surface_t* s = eng::Renderer::shared().renderFrame(kWidth, kHeight);
    double ms = cpuMs() - t0;
    *wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    cairo_surface_destroy(s);
    h.close();
    fs::remove_all(data);
    return ms;
}

void BM_RealPlay(benchmark::State& state) {
    for (auto _ : state) {
        double copy = copyMs();
        Tally tally;
        if (const char* path = std::getenv("WG_FRAMES_CSV")) tally.csv = std::fopen(path, "w");
        std::vector<std::string> played;
        for (const fs::path& p : plays()) {
            std::string error;
            if (!replay(p, tally, &error)) {
                state.SkipWithError((p.filename().string() + ": " + error).c_str());
                return;
            }
            played.push_back(p.stem().string());
        }
        if (tally.csv) std::fclose(tally.csv);
        copy = std::min(copy, copyMs());  // the quieter of two measurements
        double launchWall = 0;
        double launch = launchToHomeMs(&launchWall);

        std::printf("\nReal play, %zu plays, every frame drawn at %dx%d; a frame copy takes %.3f ms\n",
                    played.size(), kWidth, kHeight, copy);
        std::printf("%-22s %7s %9s %9s %9s %10s\n", "scene", "frames", "median", "p95", "worst", "repainted");
        double worstMedian = 0, worstP95 = 0;
        for (auto& [scene, times] : tally.scenes) {
            double med = quantile(times, 0.5) / copy, p95 = quantile(times, 0.95) / copy,
                   worst = quantile(times, 1.0) / copy;
            worstMedian = std::max(worstMedian, med);
            worstP95 = std::max(worstP95, p95);
            const std::vector<double>& share = tally.repainted[scene];
            double mean = 0;
            for (double s : share) mean += s;
            mean = share.empty() ? 0 : mean / static_cast<double>(share.size());
            std::printf("%-22s %7zu %8.2fx %8.2fx %8.2fx %9.1f%%\n", scene.c_str(), times.size(), med, p95,
                        worst, 100 * mean);
        }
        std::printf(
            "scene changes, worst frame (main thread's processor time), and the main thread's wait "
            "for the workers (wall time):\n");
        double worstChange = 0;
        for (auto& [change, ms] : tally.changes) {
            worstChange = std::max(worstChange, ms);
            std::printf("  %-44s %7.2f ms   waited %7.2f ms\n", change.c_str(), ms,
                        tally.changeWaits[change]);
        }
        std::printf(
            "worst frame of the play: %.2f ms (%s); peak resident memory %.1f MB; launch to the "
            "home screen's first frame %.1f ms processor, %.1f ms wall; a play's first frame after its "
            "launch "
            "at worst %.1f ms\n",
            tally.worst, tally.worstWhere.c_str(), tally.peakMb, launch, launchWall, tally.firstFrame);
        std::printf(
            "background work: %llu jobs, %.1f ms processor time on the workers, %.1f ms on the main thread "
            "(a picture needed before a worker began it); the main thread waited %.1f ms in all\n",
            static_cast<unsigned long long>(tally.jobs), tally.workerCpuMs, tally.inlineCpuMs, tally.waited);
        state.counters["copy_ms"] = copy;
        state.counters["worst_scene_median_x_copy"] = worstMedian;
        state.counters["worst_scene_p95_x_copy"] = worstP95;
        state.counters["worst_frame_ms"] = tally.worst;
        state.counters["worst_scene_change_ms"] = worstChange;
        state.counters["peak_resident_mb"] = tally.peakMb;
        state.counters["launch_to_home_ms"] = launch;
        state.counters["launch_to_home_wall_ms"] = launchWall;
        state.counters["first_frame_after_launch_ms"] = tally.firstFrame;
        state.counters["main_wait_ms"] = tally.waited;
        state.counters["worker_cpu_ms"] = tally.workerCpuMs;
    }
}
BENCHMARK(BM_RealPlay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
