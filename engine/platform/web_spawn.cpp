// The WebAssembly build starts no programs: a link the desktop would hand to its opener is only
// kept in the host's calls.
#include "engine/core/log.h"
#include "engine/platform/host.h"

namespace eng {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (!argv.empty()) log::warn("this build cannot start %s", argv[0].c_str());
    return false;
}

}  // namespace eng
