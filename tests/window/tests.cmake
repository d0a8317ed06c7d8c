# The real window under Xvfb, driven by xdotool (skipped when either is missing).
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE engine)
add_test(NAME window_click_and_back
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:window_probe> ${CMAKE_BINARY_DIR}/window-test)
# The probe draws no pictures, but a program on the engine runs only with a pack beside it.
set_tests_properties(window_click_and_back PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 RUN_SERIAL TRUE
  ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")

# One window test of the game: its script drives the real game binary under Xvfb, one at a time.
function(wg_game_window_test name script dir timeout)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} $<TARGET_FILE:whirligo> ${CMAKE_BINARY_DIR}/${dir})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${timeout} RUN_SERIAL TRUE
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
endfunction()

if(TARGET whirligo)
  wg_game_window_test(window_game_play_button game_window_test.sh game-window-test 90)
  wg_game_window_test(window_decoration_levels decoration_window_test.sh decoration-window-test 120)
  wg_game_window_test(window_refreshments refreshments_window_test.sh refreshments-window-test 240)
  wg_game_window_test(window_trophy_levels trophy_window_test.sh trophy-window-test 120)
  wg_game_window_test(window_stadium_levels stadium_window_test.sh stadium-window-test 150)
  wg_game_window_test(window_dress_up_level dress_window_test.sh dress-window-test 120)
  wg_game_window_test(window_record_and_replay record_window_test.sh record-window-test 150)
  wg_game_window_test(window_leaving_dialog dialog_window_test.sh dialog-window-test 120)
  wg_game_window_test(window_grown_ups_gate gate_window_test.sh gate-window-test 180)
endif()
