# libFuzzer executables (fuzz_png, fuzz_plist, ...) in a clang build with -DWG_FUZZ=ON; scripts/fuzz.sh
# runs them. The normal build replays their corpus through test_fuzz instead.
if(WG_FUZZ)
  foreach(target png plist script wav store ads)
    add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz_main.cpp)
    target_compile_definitions(fuzz_${target} PRIVATE WG_FUZZ_TARGET="${target}")
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${target} PRIVATE game engine)
  endforeach()
endif()
