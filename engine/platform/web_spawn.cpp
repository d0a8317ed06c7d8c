// The WebAssembly build starts no programs. In the page, the desktop's link opener stands for the
// browser's: its link opens in a new tab; under Node it is only kept in the host's calls.
#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/platform/host.h"

// clang-format off
EM_JS(int, wg_open_tab, (const char* url), {
  if (typeof window === "undefined" || !window.open) return 0;
  window.open(UTF8ToString(url), "_blank", "noopener");
  return 1;
});
// clang-format on

namespace eng {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.size() == 2 && argv[0] == "xdg-open" && wg_open_tab(argv[1].c_str())) return true;
    if (!argv.empty()) log::warn("this build cannot start %s", argv[0].c_str());
    return false;
}

}  // namespace eng
