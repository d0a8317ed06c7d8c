// Frame times of real play on the screens children play on: every scripted play in tests/play is
// replayed headless on each screen of the table below (the design size, a tablet, two phones), with
// every frame drawn at the screen's size as the window would draw it, all plays of a screen in one
// process as one player would play them.
//
// Per screen: a plain copy of a frame of that size, measured in the same run, is the yardstick. Per
// scene: the median and 95th percentile of its frames' wall time as ratios to the copy, and its worst
// frame in wall time and in the main thread's processor time; per scene change (the frame that
// creates the next scene up to the end of its fade): the worst frame, and how long the main thread
// waited for the workers. Pictures are decoded, scaled to the screen and photos encoded by background
// workers, which the headless runner waits for at every frame and the window does not: a frame's wall
// time leaves that wait out, and it is given apart. Then the worst frame of the whole play, scene
// changes included; a frame drawn whole (every 4th frame, apart from the play's time), per pixel and
// against the design size; the peak resident memory (less the frame the benchmark draws whole into,
// which the game does not hold); launch to the home screen's first frame. A play's first frame, which
// ends its launch, is left out of the play and given apart.
//
// Goals, checked in the closing lines of each screen: the worst frame under 16.7 ms of wall time
// (aim 8 ms) on two cores (scripts/bench_phone.sh runs the benchmark on two cores and on the whole
// machine); every scene's p95 at most 5 copies and its median at most 3; a frame drawn whole costing
// per pixel at most 1.5 times what it costs at the design size; peak memory at most 150 MB.
// Run: build/tests/real_play_bench [--benchmark_filter=1440x3200] (the tables go to stdout; the
// counters sum them up). With WG_FRAMES_CSV=FILE every frame goes to FILE too (screen, play, frame,
// scene, wall ms, processor ms, share repainted), to find the slow ones.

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

struct Screen {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    double pixels() const { return static_cast<double>(width) * height; }
};

// The design size, a 4:3 tablet (a wide screen), and two tall phones.
constexpr Screen kScreens[] = {{640, 1136}, {768, 1024}, {1080, 2400}, {1440, 3200}};

constexpr double kFrameBudgetMs = 16.7, kAimMs = 8, kMedianGoal = 3, kP95Goal = 5, kPerPixelGoal = 1.5,
                 kMemoryGoalMb = 150;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A frame's time on the wall (the headline: what the player sees) and on the main thread's processor.
struct Frame {
    double wall = 0, cpu = 0;
};

// The yardstick: one plain copy of a frame of that size, the median of many.
Frame copyOf(const Screen& screen) {
    std::vector<std::uint32_t> a(static_cast<size_t>(screen.width) * screen.height, 0x12345678u), b(a.size());
    std::vector<double> wall, cpu;
    for (int i = 0; i < 200; ++i) {
        double w0 = wallMs(), c0 = cpuMs();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(wallMs() - w0);
        a[static_cast<size_t>(i)] = b[static_cast<size_t>(i) + 1];
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(wall), median(cpu)};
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

eng::RunOptions optionsFor(const std::string& script, const fs::path& data, const Screen& screen) {
    eng::RunOptions o;
    o.headless = true;
    o.windowSize = {static_cast<float>(screen.width), static_cast<float>(screen.height)};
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

struct Worst {
    Frame frame;
    std::string where;
    void note(const Frame& f, const std::string& at) {
        if (f.wall <= frame.wall) return;
        frame = f;
        where = at;
    }
};

struct Tally {
    std::map<std::string, std::vector<Frame>> scenes;      // steady frames by the scene drawn
    std::map<std::string, std::vector<double>> repainted;  // share of the frame drawn again
    std::map<std::string, Worst> changes;                  // worst frame by "from -> to"
    std::map<std::string, double> changeWaits;             // main thread's wait for workers, by change
    double waited = 0;                                     // the same over every frame
    double workerCpuMs = 0, inlineCpuMs = 0;
    std::uint64_t jobs = 0;
    Worst worst;
    std::vector<Frame> whole;  // frames drawn whole
    double peakMb = 0;
    double firstFrame = 0;  // the worst first frame after a launch, wall time
    std::FILE* csv = nullptr;
};

// Draws the frame as it stands whole into `surface`: what a frame costs without partial repaint.
Frame drawWhole(cairo_surface_t* surface) {
    double w0 = wallMs(), c0 = cpuMs();
    eng::Renderer::shared().renderToSurface(surface);
    return {wallMs() - w0, cpuMs() - c0};
}

// Replays one play on the screen, drawing every frame; false with the runner's message if it did not
// run through.
bool replay(const fs::path& file, const Screen& screen, Tally& tally, std::string* error) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fs::path data = fs::temp_directory_path() / ("wg_real_play_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::Headless h(optionsFor(text.str(), data, screen),
                    [] { return std::make_unique<GameApplication>(gameHosts()); });
    if (!h.launch()) {
        *error = h.error();
        return false;
    }
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screen.width, screen.height);
    const double ownMb =
        static_cast<double>(cairo_image_surface_get_stride(whole)) * screen.height / (1 << 20);
    eng::Stage& stage = eng::Stage::shared();
    // The scene that ran the frame before, by name: it may be gone by now.
    eng::Scene* last = stage.runningScene();
    std::string lastName = sceneName(last);
    std::string change;  // the scene change under way, if any
    const eng::Workers::Stats before = stage.workers().stats();
    double cpuStart = cpuMs();
    double waitStart = waitedMs();
    h.setFrameObserver([&](double seconds) {
        // The runner waits for the workers at every frame, which the window does not (it holds the
        // scene change instead): that wait is given apart, not counted in the frame.
        const double waited = waitedMs() - waitStart;
        const Frame f{seconds * 1e3 - waited, cpuMs() - cpuStart};
        tally.waited += waited;
        eng::Scene* now = stage.runningScene();
        if (h.framesRun() == 1) {
            // The frame a play's launch ends with (the game started on its saved state): launch, not
            // play; it is timed with the launch below.
            tally.firstFrame = std::max(tally.firstFrame, f.wall);
        } else {
            if (now != last || sceneName(now) != lastName) change = lastName + " -> " + sceneName(now);
            const std::string drawn = sceneName(stage.sceneToDraw());
            const double repainted =
                static_cast<double>(eng::Renderer::shared().lastRepainted()) / screen.pixels();
            if (!change.empty()) {
                tally.changes[change].note(f, file.stem().string());
                tally.changeWaits[change] += waited;
                if (!stage.isInTransition()) change.clear();
            } else {
                tally.scenes[drawn].push_back(f);
                tally.repainted[drawn].push_back(repainted);
            }
            tally.worst.note(f, file.stem().string() + ", " + drawn);
            tally.peakMb = std::max(tally.peakMb, residentMb() - ownMb);
            if (tally.csv)
                std::fprintf(tally.csv, "%s,%s,%llu,%s,%.3f,%.3f,%.4f\n", screen.name().c_str(),
                             file.stem().c_str(), static_cast<unsigned long long>(h.framesRun()),
                             drawn.c_str(), f.wall, f.cpu, repainted);
            if (h.framesRun() % 4 == 0) tally.whole.push_back(drawWhole(whole));
        }
        last = now;
        lastName = sceneName(now);
        cpuStart = cpuMs();
        waitStart = waitedMs();
    });
    int code = h.runScript(text.str(), error);
    const eng::Workers::Stats after = stage.workers().stats();
    tally.workerCpuMs += (after.workerCpuSeconds - before.workerCpuSeconds) * 1e3;
    tally.inlineCpuMs += (after.inlineCpuSeconds - before.inlineCpuSeconds) * 1e3;
    tally.jobs += after.jobs - before.jobs;
    h.close();
    cairo_surface_destroy(whole);
    fs::remove_all(data);
    return code == 0;
}

// Launch to the first drawn frame of the home screen: the splash's frames are stepped, not drawn.
Frame launchToHome(const Screen& screen) {
    fs::path data = fs::temp_directory_path() / ("wg_real_play_launch_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::RunOptions o = optionsFor("", data, screen);
    o.drawFrames = false;
    double c0 = cpuMs(), w0 = wallMs();
    eng::Headless h(o, [] { return std::make_unique<GameApplication>(gameHosts()); });
    h.launch();
    for (int i = 0; i < 600 && sceneName(eng::Stage::shared().runningScene()) != "Main_Scrren"; ++i)
        h.frame();
    cairo_surface_t* s = eng::Renderer::shared().renderFrame(screen.width, screen.height);
    Frame f{wallMs() - w0, cpuMs() - c0};
    cairo_surface_destroy(s);
    h.close();
    fs::remove_all(data);
    return f;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// What a frame drawn whole costs per pixel at the design size, once its screen has run.
double designWholeNsPerPixel = 0;

void realPlay(benchmark::State& state, Screen screen) {
    for (auto _ : state) {
        Frame copy = copyOf(screen);
        Tally tally;
        if (const char* path = std::getenv("WG_FRAMES_CSV")) tally.csv = std::fopen(path, "a");
        size_t played = 0;
        for (const fs::path& p : plays()) {
            std::string error;
            if (!replay(p, screen, tally, &error)) {
                state.SkipWithError((p.filename().string() + " at " + screen.name() + ": " + error).c_str());
                return;
            }
            ++played;
        }
        if (tally.csv) std::fclose(tally.csv);
        Frame again = copyOf(screen);  // the quieter of two measurements
        copy = {std::min(copy.wall, again.wall), std::min(copy.cpu, again.cpu)};
        const Frame launch = launchToHome(screen);

        std::printf(
            "\nReal play at %s, %zu plays, every frame drawn; a frame copy takes %.3f ms (%.3f ms "
            "processor)\n",
            screen.name().c_str(), played, copy.wall, copy.cpu);
        std::printf("%-22s %7s %9s %9s %11s %11s %10s\n", "scene", "frames", "median", "p95", "worst",
                    "worst cpu", "repainted");
        double worstMedian = 0, worstP95 = 0;
        std::string worstMedianAt, worstP95At;
        for (auto& [scene, frames] : tally.scenes) {
            std::vector<double> wall, cpu;
            for (const Frame& f : frames) {
                wall.push_back(f.wall);
                cpu.push_back(f.cpu);
            }
            double med = quantile(wall, 0.5) / copy.wall, p95 = quantile(wall, 0.95) / copy.wall;
            if (med > worstMedian) {
                worstMedian = med;
                worstMedianAt = scene;
            }
            if (p95 > worstP95) {
                worstP95 = p95;
                worstP95At = scene;
            }
            const std::vector<double>& share = tally.repainted[scene];
            double mean = 0;
            for (double s : share) mean += s;
            mean = share.empty() ? 0 : mean / static_cast<double>(share.size());
            std::printf("%-22s %7zu %8.2fx %8.2fx %8.2f ms %8.2f ms %9.1f%%\n", scene.c_str(), frames.size(),
                        med, p95, quantile(wall, 1.0), quantile(cpu, 1.0), 100 * mean);
        }
        std::printf(
            "scene changes: worst frame (wall, processor) and the main thread's wait for the workers "
            "(apart):\n");
        double worstChange = 0;
        for (auto& [change, worst] : tally.changes) {
            worstChange = std::max(worstChange, worst.frame.wall);
            std::printf("  %-44s %7.2f ms %7.2f ms   waited %7.2f ms\n", change.c_str(), worst.frame.wall,
                        worst.frame.cpu, tally.changeWaits[change]);
        }
        std::vector<double> wholeWall;
        for (const Frame& f : tally.whole) wholeWall.push_back(f.wall);
        const double wholeP95 = quantile(wholeWall, 0.95), wholeMedian = quantile(wholeWall, 0.5);
        const double nsPerPixel = wholeMedian * 1e6 / screen.pixels();
        if (screen.width == kScreens[0].width && screen.height == kScreens[0].height)
            designWholeNsPerPixel = nsPerPixel;
        const double perPixel = designWholeNsPerPixel > 0 ? nsPerPixel / designWholeNsPerPixel : 0;
        std::printf("a frame drawn whole: median %.2f ms, p95 %.2f ms, %.2f ns per pixel", wholeMedian,
                    wholeP95, nsPerPixel);
        if (perPixel > 0) std::printf(" (%.2f times the design size's)", perPixel);
        std::printf("\n");
        std::printf(
            "worst frame of the play: %.2f ms wall, %.2f ms processor (%s); peak resident memory %.1f MB\n",
            tally.worst.frame.wall, tally.worst.frame.cpu, tally.worst.where.c_str(), tally.peakMb);
        std::printf(
            "launch to the home screen's first frame %.1f ms wall, %.1f ms processor; a play's first frame "
            "after its launch at worst %.1f ms\n",
            launch.wall, launch.cpu, tally.firstFrame);
        std::printf(
            "background work: %llu jobs, %.1f ms processor time on the workers, %.1f ms on the main thread "
            "(a "
            "job needed before a worker began it); the main thread waited %.1f ms in all\n",
            static_cast<unsigned long long>(tally.jobs), tally.workerCpuMs, tally.inlineCpuMs, tally.waited);
        std::printf(
            "goals at %s: worst frame %.2f ms under %.1f (aim %.0f): %s; worst scene p95 %.2fx copy (%s) at "
            "most %.0f: %s; worst scene median %.2fx (%s) at most %.0f: %s",
            screen.name().c_str(), tally.worst.frame.wall, kFrameBudgetMs, kAimMs,
            verdict(tally.worst.frame.wall < kFrameBudgetMs), worstP95, worstP95At.c_str(), kP95Goal,
            verdict(worstP95 <= kP95Goal), worstMedian, worstMedianAt.c_str(), kMedianGoal,
            verdict(worstMedian <= kMedianGoal));
        if (perPixel > 0)
            std::printf("; whole frame per pixel %.2fx the design size's, at most %.1f: %s", perPixel,
                        kPerPixelGoal, verdict(perPixel <= kPerPixelGoal));
        std::printf("; peak memory %.1f MB, at most %.0f: %s\n", tally.peakMb, kMemoryGoalMb,
                    verdict(tally.peakMb <= kMemoryGoalMb));
        state.counters["copy_ms"] = copy.wall;
        state.counters["worst_scene_median_x_copy"] = worstMedian;
        state.counters["worst_scene_p95_x_copy"] = worstP95;
        state.counters["worst_frame_ms"] = tally.worst.frame.wall;
        state.counters["worst_frame_cpu_ms"] = tally.worst.frame.cpu;
        state.counters["worst_scene_change_ms"] = worstChange;
        state.counters["whole_frame_p95_ms"] = wholeP95;
        state.counters["whole_frame_ns_per_pixel"] = nsPerPixel;
        state.counters["peak_resident_mb"] = tally.peakMb;
        state.counters["launch_to_home_ms"] = launch.wall;
        state.counters["first_frame_after_launch_ms"] = tally.firstFrame;
        state.counters["main_wait_ms"] = tally.waited;
        state.counters["worker_cpu_ms"] = tally.workerCpuMs;
    }
}

const bool registered = [] {
    for (const Screen& s : kScreens)
        benchmark::RegisterBenchmark(("BM_RealPlay/" + s.name()).c_str(), realPlay, s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

}  // namespace
