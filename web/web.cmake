# The WebAssembly build (scripts/web.sh): Emscripten's toolchain, the C libraries that
# scripts/web_deps.sh builds into WG_WEB_DEPS, nlohmann/json from the system's headers. Sets
# WG_ENGINE_LIBS and WG_WEB_NODE_LINK (how the headless runner is linked to run under Node).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "WG_WEB needs Emscripten's toolchain: emcmake cmake -DWG_WEB=ON ... (scripts/web.sh)")
endif()
set(WG_WEB_DEPS "" CACHE PATH "The libraries built by scripts/web_deps.sh (the folder it prints)")
if(NOT EXISTS "${WG_WEB_DEPS}/lib/libcairo.a")
  message(FATAL_ERROR "WG_WEB_DEPS (${WG_WEB_DEPS}) holds no libraries: scripts/web_deps.sh builds them")
endif()

# emcc needs its writable cache and Debian's acorn at every step, also when the tree is built
# without scripts/web.sh.
set(WG_EM_CACHE "$ENV{EM_CACHE}" CACHE PATH "Emscripten's cache (scripts/web_deps.sh makes it)")
set(WG_EM_NODE_PATH "$ENV{NODE_PATH}" CACHE STRING "NODE_PATH for Emscripten's tools")
set(wg_em_env ${CMAKE_COMMAND} -E env EM_CACHE=${WG_EM_CACHE} NODE_PATH=${WG_EM_NODE_PATH})
set(CMAKE_C_COMPILER_LAUNCHER ${wg_em_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${wg_em_env})
set(CMAKE_C_LINKER_LAUNCHER ${wg_em_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${wg_em_env})

# The compositor's SSE2 intrinsics become wasm SIMD; float-to-int conversions need no range checks
# around them; exceptions are caught where the engine reads outside files with libraries that throw.
add_compile_options(-msimd128 -msse2 -mnontrapping-fptoint -msign-ext -fwasm-exceptions)
add_link_options(-fwasm-exceptions)

function(wg_web_library name file include)
  add_library(web::${name} STATIC IMPORTED)
  set_target_properties(web::${name} PROPERTIES IMPORTED_LOCATION ${WG_WEB_DEPS}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${include} INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
wg_web_library(z libz.a ${WG_WEB_DEPS}/include)
wg_web_library(png libpng16.a ${WG_WEB_DEPS}/include/libpng16 web::z)
wg_web_library(pixman libpixman-1.a ${WG_WEB_DEPS}/include/pixman-1)
wg_web_library(cairo libcairo.a ${WG_WEB_DEPS}/include/cairo web::pixman web::png)
wg_web_library(sqlite libsqlite3.a ${WG_WEB_DEPS}/include)
wg_web_library(pugixml libpugixml.a ${WG_WEB_DEPS}/include)

# nlohmann/json is headers only: the system's, without the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web-include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/web-include/nlohmann SYMBOLIC)
add_library(web_json INTERFACE)
target_include_directories(web_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/web-include)

set(WG_ENGINE_LIBS web::cairo web::sqlite web::pugixml web_json)
# The C library's memcpy and memcmp, replaced there: a copy is one memory.copy, and neither calls
# itself. Only there: with bulk memory, clang would keep the compositor's thread_local buffers as
# thread-local storage, which needs shared memory.
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/platform/web_memory.cpp PROPERTIES
  COMPILE_OPTIONS "-mbulk-memory;-fno-builtin")

find_program(WG_NODE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# The headless runner under Node: the real file system, the process's environment and exit status.
set(WG_WEB_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=256MB -sMAXIMUM_MEMORY=4GB -sTOTAL_STACK=8MB
  --pre-js ${CMAKE_SOURCE_DIR}/web/node_runner.js)
