// Starting programs on the desktop, which shares pictures in no way of its own (the WebAssembly
// build has its own stand-ins, web_spawn.cpp).
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/host.h"

extern char** environ;

namespace eng {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        log::warn("could not start %s: %s", args[0], std::strerror(rc));
        return false;
    }
    // Collect openers that have finished without blocking the frame loop.
    static std::vector<pid_t> started;
    started.push_back(pid);
    std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    return true;
}

bool sharePicture(const std::string&) {
    return false;
}

}  // namespace eng
