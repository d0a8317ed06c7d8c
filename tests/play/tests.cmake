# The tool that aims the scripted plays at pictures, so that they replay on every screen
# (scripts/record_plays.sh runs it).
add_executable(aim_plays ${CMAKE_CURRENT_LIST_DIR}/aim_plays.cpp)
target_link_libraries(aim_plays PRIVATE -Wl,--whole-archive game -Wl,--no-whole-archive engine)
