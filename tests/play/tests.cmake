# The tool that aims the scripted plays at pictures, so that they replay on every screen
# (scripts/record_plays.sh runs it).
if(NOT WG_WEB)
  add_executable(aim_plays ${CMAKE_CURRENT_LIST_DIR}/aim_plays.cpp)
  target_link_libraries(aim_plays PRIVATE -Wl,--whole-archive game -Wl,--no-whole-archive engine)
endif()

# The scripted plays on a tablet's screen and a tall phone's, where pictures are drawn at the
# screen's own scale, every frame checked against the same frame drawn whole (the design size's
# are run with the other runner scripts; scripts/record_plays.sh checks every screen of the
# benchmark's table). In the WebAssembly build, each matched with the native build's.
if(TARGET whirligo)
  include(${CMAKE_CURRENT_LIST_DIR}/../runner/runner.cmake)
  file(GLOB WG_PLAYS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.wgs)
  foreach(screen 768x1024 1080x2400)
    foreach(play ${WG_PLAYS})
      get_filename_component(name ${play} NAME_WE)
      wg_straight_runner_test(play_${screen}_${name} ${play} --check-frames --window ${screen})
      set_tests_properties(runner_play_${screen}_${name} PROPERTIES
        FIXTURES_REQUIRED runner_data ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endforeach()
  endforeach()
endif()
