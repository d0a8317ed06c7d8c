// The program's entry as a tester meets it: what it says, and with which exit status, when it is
// started wrongly.
#include "engine/platform/run_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/pictures.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string said;  // what went to the standard error
};

class RunModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        assets = Pictures::assetFolder();
    }
    void TearDown() override {
        Pictures::setAssetFolder(assets);
        fs::remove_all(dir);
    }

    // The program with these arguments, and a game that is never made; the pack is the build's
    // unless the arguments name another.
    static Outcome run(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--assets") == args.end())
            args.insert(args.begin(), {"--assets", std::string(WG_BINARY_DIR) + "/assets"});
        args.insert(args.begin(), "whirligo");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        const int code = runMain(static_cast<int>(argv.size()), argv.data(), [] { return nullptr; });
        return {code, ::testing::internal::GetCapturedStderr()};
    }

    fs::path dir = fs::temp_directory_path() / ("wg-run-modes-" + std::to_string(::getpid()));
    std::string assets;  // a run given --assets reads from there from then on
};

TEST_F(RunModesTest, AStoreThatIsNoFileSaysWhatItIs) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    struct Case {
        std::string store;
        const char* said;
    };
    const Case cases[] = {
        {(dir / "fifo").string(), "not a regular file (a FIFO)"},
        {(dir / "folder").string(), "not a regular file (a folder)"},
        {(dir / "nothing").string(), ": missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        Outcome o =
            run({"--headless", "--monkey", "3", "--data", (dir / "data").string(), "--store", c.store});
        EXPECT_EQ(o.code, 2);
        EXPECT_NE(o.said.find("--store: cannot read the saved state " + c.store), std::string::npos)
            << o.said;
        EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
    }
}

// A bad option is one line: its reason and where to look, not the whole usage.
TEST_F(RunModesTest, ABadCommandLineSaysWhyInOneLine) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--fast"}, {"--window", "16384x16384"}, {"--headless"}}) {
        SCOPED_TRACE(args[0]);
        Outcome o = run(args);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(std::count(o.said.begin(), o.said.end(), '\n'), 1) << o.said;
        EXPECT_NE(o.said.find("(see --help)"), std::string::npos) << o.said;
    }
}

// Without its pictures the game would run as magenta boxes on black and exit 0.
TEST_F(RunModesTest, AMissingOrEmptyPackEndsTheRunAtOnce) {
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "notes");
    std::ofstream(dir / "notes" / "readme.txt") << "no pictures here";
    fs::create_directories(dir / "one");
    std::ofstream(dir / "one" / "only.png") << "one picture; the others get placeholders";
    std::ofstream(dir / "run.wgs") << "wait 0.1\n";
    struct Case {
        fs::path assets;
        int code;
        std::string said;
    };
    const Case cases[] = {
        {dir / "empty", 2, "the asset folder " + (dir / "empty").string() + " holds no pictures"},
        {dir / "notes", 2, "holds no pictures"},
        {dir / "one", 1, "no application to run"},  // the pack is there: the run starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assets.string());
        Outcome o = run({"--headless", "--assets", c.assets.string(), "--data", (dir / "data").string(),
                         "--script", (dir / "run.wgs").string()});
        EXPECT_EQ(o.code, c.code) << o.said;
        EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
    }
}

TEST_F(RunModesTest, ADataFolderThatCannotBeMadeSaysWhy) {
    std::ofstream(dir / "file") << "a file where a folder should go";
    std::ofstream(dir / "run.wgs") << "wait 0.1\n";
    Outcome o = run(
        {"--headless", "--data", (dir / "file" / "data").string(), "--script", (dir / "run.wgs").string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.said.find("cannot make the data folder " + (dir / "file" / "data").string() + ": "),
              std::string::npos)
        << o.said;
    EXPECT_NE(o.said.find(std::strerror(ENOTDIR)), std::string::npos) << o.said;
}

}  // namespace
}  // namespace eng
