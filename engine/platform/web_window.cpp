// The WebAssembly build's window: the browser page is yet to come, so under Node there is only the
// headless runner, and asking for a window says so.
#include <cstdio>

#include "engine/platform/window.h"

namespace eng {

WindowResult runWindow(const RunOptions&, ApplicationFactory, std::function<bool()>, Recorder*) {
    std::fprintf(
        stderr,
        "whirligo: this build has no window; run it without one: whirligo --headless --script FILE\n");
    return {.noDisplay = true, .ok = false};
}

}  // namespace eng
