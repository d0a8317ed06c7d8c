// The command line of the game's program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/command_line.h"

namespace eng {
namespace {

// Checks how a list of arguments becomes a CommandLine: the values that options set, the defaults
// where they are absent, and the lists that are refused with a reason. The tests go through this
// helper, which builds the char* array over its own copy of the strings, alive until the call
// returns. No program name leads the list, so the first string is already an option.
bool parse(std::vector<std::string> args, CommandLine& cl, std::string* error = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, error);
}

// The window, seed and online values differ from the defaults, so an option that was ignored would
// show.
TEST(CommandLineTest, ScriptRunWithEveryOption) {
    CommandLine cl;
    ASSERT_TRUE(parse({"--headless", "--window", "750x1334", "--data", "/tmp/d", "--assets", "/tmp", "--seed",
                       "9", "--online", "yes", "--script", "a.wgs", "--dump-on-exit", "out.json"},
                      cl));
    EXPECT_TRUE(cl.run.headless);
    EXPECT_EQ(cl.run.windowSize, Size(750, 1334));
    EXPECT_EQ(cl.run.dataDir, "/tmp/d");
    EXPECT_EQ(cl.run.assetsDir, "/tmp");
    EXPECT_EQ(cl.run.seed, 9u);
    EXPECT_TRUE(cl.run.online);
    EXPECT_EQ(cl.script, "a.wgs");
    EXPECT_EQ(cl.dumpOnExit, "out.json");
}

TEST(CommandLineTest, Defaults) {
    ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    CommandLine cl;
    ASSERT_TRUE(parse({"--headless", "--script", "a.wgs"}, cl));
    EXPECT_EQ(cl.run.windowSize, Size(640, 1136));
    EXPECT_EQ(cl.run.seed, 1u);
    EXPECT_FALSE(cl.run.online);
    // The program's own folder is added below the one the variable names.
    EXPECT_EQ(cl.run.dataDir, "/tmp/xdg/whirligo");
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied, because setenv may invalidate the pointer getenv gave.
    std::string saved = home ? home : "";
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/whirligo");
    if (home) ::setenv("HOME", saved.c_str(), 1);

    // The same CommandLine is used again on purpose: what the last parse left, such as its data
    // folder, must not survive into this one.
    ASSERT_TRUE(parse({"--headless", "--monkey", "50"}, cl));
    EXPECT_EQ(cl.monkey, 50);
    EXPECT_TRUE(cl.run.dataDir.empty());  // the monkey makes a fresh one
    ASSERT_TRUE(parse({"--headless", "--monkey", "5", "--store", "s.sqlite", "--prepare", "open.wgs",
                       "--start", "Bat_Maker_Two"},
                      cl));
    EXPECT_EQ(cl.monkeyStore, "s.sqlite");
    EXPECT_EQ(cl.monkeyPrepare, "open.wgs");
    EXPECT_EQ(cl.monkeyStart, "Bat_Maker_Two");

    // No arguments at all is a valid command line: a run with a window.
    ASSERT_TRUE(parse({}, cl));
    EXPECT_FALSE(cl.run.headless);

    // Photos in the data folder are read back by path: a relative folder is made absolute once.
    ASSERT_TRUE(parse({"--headless", "--script", "a.wgs", "--data", "runs/../play/data"}, cl));
    // The path is also normalised: "runs/.." cancels out, leaving "play/data" below the current
    // folder.
    EXPECT_EQ(cl.run.dataDir, (std::filesystem::current_path() / "play/data").string());
}

// A declared option may check its value as the command line is read.
TEST(CommandLineTest, ADeclaredOptionRefusesAValueItsCheckRefuses) {
    // The option is declared without its dashes, and its value is later found in extra under that
    // same bare name.
    declareRunOption(
        {"probe-colour", "COLOUR", "a colour for the tests", [](const std::string& v, std::string* why) {
             if (v == "red" || v == "blue") return true;
             *why = "no such colour";
             return false;
         }});
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse({"--probe-colour", "red"}, cl, &error)) << error;
    EXPECT_EQ(cl.run.extra["probe-colour"], "red");
    EXPECT_FALSE(parse({"--probe-colour", "mauve"}, cl, &error));
    // The message is put together from the option, the refused value and the reason the check
    // wrote.
    EXPECT_EQ(error, "--probe-colour mauve: no such colour");
}

TEST(CommandLineTest, BadCommandLinesSayWhy) {
    // Besides malformed values, this covers combinations: a headless run needs either a script or
    // the monkey, but not both, and --start and --store are refused without the monkey.
    const std::vector<std::vector<std::string>> bad = {
        {"--window", "640"},
        {"--window", "0x100"},
        {"--window", "ax100"},
        {"--window", "16384x16384"},  // a gigabyte a frame
        {"--window", "640x4097"},
        {"--window"},
        {"--seed", "-1"},
        {"--seed", "x"},
        {"--online", "maybe"},
        {"--monkey", "many"},
        {"--headless"},
        {"--script"},
        {"--assets", "/no/such/folder"},
        {"--headless", "--monkey", "1", "--script", "a"},
        {"extra"},
        {"--data", ""},
        {"--headless", "--script", "a.wgs", "--start", "Ball_Maker"},
        {"--store", "s.sqlite"},
        {"--headless", "--monkey", "5", "--prepare"},
    };
    for (auto& args : bad) {
        // Fresh for each list, so a reason left by the last one cannot pass for this one's.
        CommandLine cl;
        std::string error;
        EXPECT_FALSE(parse(args, cl, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace
}  // namespace eng
