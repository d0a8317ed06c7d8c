#pragma once
// The runner's script language, read by `Headless::runScript`: one command per line, checked whole
// before the first command runs. Blank lines and lines starting with '#' are skipped.

#include <string>
#include <string_view>

namespace eng {

// Checks a runner script without running anything: 0, or 2 with "line N: ..." in `message`.
// A line longer than 4096 bytes or a word longer than 1024 is refused. Numbers are decimal. A
// `launch` window has sides from 1 to kLargestWindowSide pixels. File names (`shot`, `dump`,
// `expect file`) must stay inside their folder: no leading '/', no '..', and no symbolic link on the
// way (found when the file is opened).
int checkScript(std::string_view text, std::string* message);

}  // namespace eng
