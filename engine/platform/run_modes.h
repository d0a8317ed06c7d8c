#pragma once
// The program's entry: reads the command line (command_line.h) and runs the game in one of its
// modes: a runner script or the monkey headless, or play in the window of the back-end the program
// is built with (window.h).
//
// Exit status: 0 success; 1 a failed expect, a failed monkey run or no display; 2 a bad command
// line or script.

#include "engine/platform/command_line.h"
#include "engine/platform/run.h"

namespace eng {

int runMain(int argc, char** argv, ApplicationFactory factory);

}  // namespace eng
