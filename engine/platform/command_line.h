#pragma once
// The program's command line:
//
//   whirligo [--window WxH] [--data DIR] [--assets DIR] [--seed N] [--dump-on-exit FILE] [--record FILE]
//   whirligo --headless [--window WxH] [--data DIR] [--assets DIR] [--seed N] [--online yes|no]
//            [--dump-on-exit FILE] [--draw-frames] [--check-frames] --script FILE
//   whirligo --headless --monkey N [--seed N] [--data DIR] [--store FILE] [--prepare SCRIPT] [--start CLASS]
//   whirligo --list-scenes
//
// plus the options the game declares (`declareRunOption`), each `--NAME VALUE`.

#include <optional>
#include <string>

#include "engine/platform/application.h"

namespace eng {

struct CommandLine {
    RunOptions run;
    bool seedGiven = false;
    std::string script;         // --script FILE
    std::optional<int> monkey;  // --monkey N
    std::string monkeyStore;    // --store FILE: the saved state the monkey starts from
    std::string monkeyPrepare;  // --prepare SCRIPT: run before the monkey's first event
    std::string monkeyStart;    // --start CLASS: the scene the monkey starts from
    bool listScenes = false;    // --list-scenes
    std::string dumpOnExit;     // --dump-on-exit FILE
    std::string record;         // --record FILE: the window's play as a runner script
    bool help = false;
};

// Parses the arguments after the program's name; false with a message for a bad command line.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string* error);
// $XDG_DATA_HOME/whirligo, else ~/.local/share/whirligo.
std::string defaultDataDir();
// Lists the options the game declared too.
std::string usageText();

}  // namespace eng
