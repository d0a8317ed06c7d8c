// The check at opening reads the whole saved state: a full integrity check against the quick one
// (which skips indexes), on a file of the game's size and on one far larger, and a whole open.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

fs::path makeStore(int keys) {
    std::string pattern = (fs::temp_directory_path() / "wg-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    auto store = eng::Store::open(pattern);
    for (int i = 0; i < keys; ++i) store->setInt("Which_Phase_Done_" + std::to_string(i), 1);
    store->flush();
    return fs::path(pattern);
}

void check(benchmark::State& state, const char* pragma) {
    fs::path dir = makeStore(static_cast<int>(state.range(0)));
    fs::path file = dir / eng::Store::kDefaultFileName;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::remove_all(dir);
}

void BM_QuickCheck(benchmark::State& state) {
    check(state, "PRAGMA quick_check");
}
void BM_IntegrityCheck(benchmark::State& state) {
    check(state, "PRAGMA integrity_check(1)");
}
void BM_OpenStore(benchmark::State& state) {
    fs::path dir = makeStore(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(eng::Store::open(dir));
    fs::remove_all(dir);
}

BENCHMARK(BM_QuickCheck)->Arg(40)->Arg(20000);
BENCHMARK(BM_IntegrityCheck)->Arg(40)->Arg(20000);
BENCHMARK(BM_OpenStore)->Arg(40);

}  // namespace
