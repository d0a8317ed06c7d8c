# The WebAssembly build's own pieces, tested in that build under Node, with GoogleTest built from
# the system's sources (libgtest-dev ships them).
set(gtest_disable_pthreads ON CACHE BOOL "The WebAssembly build has no threads" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(test_web ${CMAKE_CURRENT_LIST_DIR}/web_platform_test.cpp)
target_link_libraries(test_web PRIVATE engine gtest gtest_main)
target_link_options(test_web PRIVATE ${WG_WEB_NODE_LINK})
add_test(NAME web_platform COMMAND ${WG_NODE} --no-experimental-fetch $<TARGET_FILE:test_web>)
