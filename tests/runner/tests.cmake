# Runner scripts as CTest tests: every *.wgs below tests/ (tests/runner, tests/levels/<group>, ...;
# the demo on its own below) runs headless with its own fresh data folder, in the build folder; one
# with a driver beside it (x.wgs and x.cmake) runs through that driver.
# A script named *.fails-N.wgs must end with exit status N and print the pattern its first
# "# expect: " comment gives. The scripted plays of tests/play draw every frame, each checked against
# the same frame drawn whole.
# In the WebAssembly build the same tests run its runner under Node (build-web/whirligo), and each
# script run straight (the scripted plays among them) is also played by the native build, whose
# dumps and screenshots it must match.
if(TARGET whirligo)
  include(${CMAKE_CURRENT_LIST_DIR}/runner.cmake)
  set(WG_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests)

  file(GLOB_RECURSE WG_RUNNER_SCRIPTS CONFIGURE_DEPENDS ${WG_TESTS_DIR}/*.wgs)
  list(FILTER WG_RUNNER_SCRIPTS EXCLUDE REGEX "/tests/demo/")
  foreach(script ${WG_RUNNER_SCRIPTS})
    # tests/runner/basics.wgs -> runner_basics; tests/levels/workshop/x.wgs -> runner_levels_workshop_x
    file(RELATIVE_PATH rel ${WG_TESTS_DIR} ${script})
    string(REGEX REPLACE "^runner/" "" rel "${rel}")
    string(REGEX REPLACE "\\.fails-[0-9]\\.wgs$|\\.wgs$" "" rel "${rel}")
    string(REPLACE "/" "_" name "${rel}")
    get_filename_component(full ${script} NAME)
    string(REGEX REPLACE "\\.wgs$" ".cmake" driver "${script}")
    if(EXISTS ${driver})
      # A script with a driver of its own name beside it: the driver runs it and checks what it left.
      add_test(NAME runner_${name}
        COMMAND ${CMAKE_COMMAND} -DWHIRLIGO=${WG_RUNNER} -DSCRIPT=${script}
          -DDATA=${WG_RUNNER_DATA}/${name} -DWORK=${CMAKE_BINARY_DIR}/runner-work/${name} -P ${driver})
    elseif(full MATCHES "\\.fails-([0-9])\\.wgs$")
      set(code ${CMAKE_MATCH_1})
      file(STRINGS ${script} first LIMIT_COUNT 1 REGEX "^# expect: ")
      string(REGEX REPLACE "^# expect: " "" pattern "${first}")
      add_test(NAME runner_${name}
        COMMAND ${CMAKE_COMMAND} -DCODE=${code} -DPATTERN=${pattern} -P ${WG_RUNNER_DIR}/expect_exit.cmake --
          ${WG_RUNNER} --headless --data ${WG_RUNNER_DATA}/${name} --script ${script})
    else()
      set(frames)
      if(rel MATCHES "^play/")
        set(frames --check-frames)
      endif()
      wg_straight_runner_test(${name} ${script} ${frames})
    endif()
    set_tests_properties(runner_${name} PROPERTIES
      FIXTURES_REQUIRED runner_data ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
  add_test(NAME runner_fresh_data COMMAND ${CMAKE_COMMAND} -E rm -rf ${WG_RUNNER_DATA})
  set_tests_properties(runner_fresh_data PROPERTIES FIXTURES_SETUP runner_data)

  # Bad command lines.
  foreach(case "window;--window;12" "online;--online;maybe" "unknown;--fast" "nothing_to_run;--headless"
                "both;--headless;--monkey;3;--script;x.wgs" "no_script_file;--headless;--script;no-such.wgs"
                "script_is_a_folder;--headless;--script;${WG_RUNNER_DIR}")
    list(POP_FRONT case name)
    add_test(NAME runner_command_line_${name}
      COMMAND ${CMAKE_COMMAND} -DCODE=2 -DPATTERN=whirligo: -P ${WG_RUNNER_DIR}/expect_exit.cmake --
        ${WG_RUNNER} ${case})
  endforeach()

  # The bundled demo that the play script runs when there is no display.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/demo-run)
  wg_straight_runner_test(demo ${CMAKE_SOURCE_DIR}/tests/demo/demo.wgs)
  set_tests_properties(runner_demo PROPERTIES FIXTURES_REQUIRED runner_data
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/demo-run)

  add_test(NAME runner_monkey
    COMMAND ${CMAKE_COMMAND} -DCODE=0 "-DPATTERN=monkey: seed 5, 300 events, scenes visited: .*monkey: passed"
      -P ${WG_RUNNER_DIR}/expect_exit.cmake --
      ${WG_RUNNER} --headless --monkey 300 --seed 5 --data ${WG_RUNNER_DATA}/monkey)
  set_tests_properties(runner_monkey PROPERTIES FIXTURES_REQUIRED runner_data
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")

  # The WebAssembly build's monkey goes further (its compiler is another, and so are its libraries),
  # its scene classes shared out over four tests that run side by side.
  if(WG_WEB)
    set(events 20000)
    set(shards 4)
  else()
    set(events 300)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(name runner_monkey_every_scene)
    set(part)
    if(shards GREATER 1)
      set(name ${name}_${shard})
      set(part -DSHARD=${shard} -DSHARDS=${shards})
    endif()
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DWHIRLIGO=${WG_RUNNER} -DPREPARE=${WG_RUNNER_DIR}/every_level_open.wgs
        -DDATA=${WG_RUNNER_DATA}/${name} -DEVENTS=${events} ${part} -P ${WG_RUNNER_DIR}/monkey_every_scene.cmake)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED runner_data
      ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
  endforeach()

  # A child's taps never reach a link or a share (fewer events in the slower sanitized build, and in
  # the WebAssembly build, whose long monkey is the one from every scene class).
  set(gate_events 100000)
  if(WG_SANITIZE OR WG_WEB)
    set(gate_events 10000)
  endif()
  add_test(NAME runner_monkey_at_the_gate
    COMMAND ${CMAKE_COMMAND} -DWHIRLIGO=${WG_RUNNER} -DPOPUP=${WG_RUNNER_DIR}/rate_popup_up.wgs
      -DDATA=${WG_RUNNER_DATA}/monkey_gate -DWORK=${CMAKE_BINARY_DIR}/runner-work/monkey_gate
      -DEVENTS=${gate_events} -P ${WG_RUNNER_DIR}/monkey_gate.cmake)
  set_tests_properties(runner_monkey_at_the_gate PROPERTIES FIXTURES_REQUIRED runner_data TIMEOUT 900
    ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")

  # A few rounds of the kill -9 harness, a full disk and a read-only folder (scripts/kill9.sh runs more).
  if(NOT WG_WEB)
    add_test(NAME runner_kill9 COMMAND ${CMAKE_SOURCE_DIR}/scripts/kill9.sh 6 30 ${CMAKE_BINARY_DIR})
    set_tests_properties(runner_kill9 PROPERTIES TIMEOUT 120)
  endif()
endif()
