// The WebAssembly build starts no programs. In the page, the desktop's link opener stands for the
// browser's: its link opens in a new tab; under Node it is only kept in the host's calls. Pictures
// are shared through the page.
#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/platform/host.h"

// clang-format off
EM_JS(int, wg_open_tab, (const char* url), {
  if (typeof window === "undefined" || !window.open) return 0;
  window.open(UTF8ToString(url), "_blank", "noopener");
  return 1;
});

// The picture shared where the browser can, else downloaded; 0 without a page or the file.
EM_JS(int, wg_share_picture, (const char* path), {
  if (typeof document === "undefined") return 0;
  var name = UTF8ToString(path);
  var bytes;
  try { bytes = FS.readFile(name); } catch (e) { return 0; }
  var file = new File([bytes], name.split("/").pop(), {type: "image/png"});
  var download = function() {
    var link = document.createElement("a");
    link.href = URL.createObjectURL(file);
    link.download = file.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
  };
  if (navigator.canShare && navigator.canShare({files: [file]})) {
    navigator.share({files: [file]}).catch(function(e) { if (!e || e.name !== "AbortError") download(); });
  } else {
    download();
  }
  return 1;
});
// clang-format on

namespace eng {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.size() == 2 && argv[0] == "xdg-open" && wg_open_tab(argv[1].c_str())) return true;
    if (!argv.empty()) log::warn("this build cannot start %s", argv[0].c_str());
    return false;
}

bool sharePicture(const std::string& file) {
    return wg_share_picture(file.c_str()) != 0;
}

}  // namespace eng
