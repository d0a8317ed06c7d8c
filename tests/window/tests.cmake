# The real window under Xvfb, driven by xdotool (skipped when either is missing).
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE engine)
add_test(NAME window_click_and_back
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:window_probe> ${CMAKE_BINARY_DIR}/window-test)
set_tests_properties(window_click_and_back PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 RUN_SERIAL TRUE)

if(TARGET whirligo)
  add_test(NAME window_game_play_button
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/game_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/game-window-test)
  set_tests_properties(window_game_play_button PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
  add_test(NAME window_decoration_levels
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/decoration_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/decoration-window-test)
  set_tests_properties(window_decoration_levels PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endif()

if(TARGET whirligo)
  add_test(NAME window_refreshments
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/refreshments_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/refreshments-window-test)
  set_tests_properties(window_refreshments PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endif()

if(TARGET whirligo)
  add_test(NAME window_trophy_levels
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/trophy_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/trophy-window-test)
  set_tests_properties(window_trophy_levels PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
  add_test(NAME window_stadium_levels
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/stadium_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/stadium-window-test)
  set_tests_properties(window_stadium_levels PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endif()

if(TARGET whirligo)
  add_test(NAME window_dress_up_level
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/dress_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/dress-window-test)
  set_tests_properties(window_dress_up_level PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endif()

if(TARGET whirligo)
  add_test(NAME window_record_and_replay
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/record_window_test.sh $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/record-window-test)
  set_tests_properties(window_record_and_replay PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150 RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endif()
