// The program's entry as a tester meets it: what it says, and with which exit status, when it is
// started wrongly.
#include "engine/platform/run_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program with these arguments, and a game that is never made.
    static Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "whirligo");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        const int code = runMain(static_cast<int>(argv.size()), argv.data(), [] { return nullptr; });
        return {code, ::testing::internal::GetCapturedStderr()};
    }

    fs::path dir = fs::temp_directory_path() / ("wg-run-modes-" + std::to_string(::getpid()));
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

}  // namespace
}  // namespace eng
