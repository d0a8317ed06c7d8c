# Writes the page's service worker with the version of this build's files, so that a new build
# replaces the cached game: cmake -DDIR=<page folder> -DSOURCE=<sw.js template> -P version.cmake
set(parts "")
# Every file the service worker caches (its FILES), so that a change to any of them is a new version.
foreach(f whirligo.js whirligo.wasm whirligo.data page.js index.html manifest.webmanifest icon.png)
  file(SHA256 ${DIR}/${f} sum)
  string(APPEND parts ${sum})
endforeach()
string(SHA256 all "${parts}")
string(SUBSTRING ${all} 0 16 WG_PAGE_VERSION)
configure_file(${SOURCE} ${DIR}/sw.js @ONLY)
