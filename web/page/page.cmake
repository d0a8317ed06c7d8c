# The game in a browser page (scripts/web.sh page, serve): build-web/page/ holds index.html, the
# game (whirligo.js, .wasm), its art pack (whirligo.data), the manifest and the service worker.
set(wg_page_dir ${CMAKE_BINARY_DIR}/page)
set(wg_page_src ${CMAKE_SOURCE_DIR}/web/page)
add_executable(whirligo_page EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(whirligo_page PRIVATE -Wl,--whole-archive game -Wl,--no-whole-archive engine)
set_target_properties(whirligo_page PROPERTIES OUTPUT_NAME whirligo RUNTIME_OUTPUT_DIRECTORY ${wg_page_dir})
target_link_options(whirligo_page PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sMAXIMUM_MEMORY=2GB -sTOTAL_STACK=8MB -sEXIT_RUNTIME=0 -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall
  --pre-js ${wg_page_src}/pre.js --preload-file ${WG_NATIVE_BUILD}/assets@/assets)
set_property(TARGET whirligo_page APPEND PROPERTY LINK_DEPENDS ${wg_page_src}/pre.js)
# The page's own files each time: they change without the game being linked again.
add_custom_target(page DEPENDS whirligo_page
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${wg_page_src}/index.html ${wg_page_src}/page.js
    ${wg_page_src}/manifest.webmanifest ${wg_page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WG_NATIVE_BUILD}/assets/MS_Play.png ${wg_page_dir}/icon.png
  COMMAND ${CMAKE_COMMAND} -DDIR=${wg_page_dir} -DSOURCE=${wg_page_src}/sw.js -P ${wg_page_src}/version.cmake
  VERBATIM)
