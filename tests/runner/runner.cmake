# What registering a runner test needs (included by every folder's tests.cmake that has some,
# whichever comes first): the runner, the folders, and runner tests of scripts run straight.
if(WG_WEB)
  set(WG_RUNNER ${CMAKE_BINARY_DIR}/whirligo)
else()
  set(WG_RUNNER $<TARGET_FILE:whirligo>)
endif()
set(WG_RUNNER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WG_RUNNER_DATA ${CMAKE_BINARY_DIR}/runner-data)
# runner_NAME: SCRIPT run straight (with the runner's options after it) on runner-data/NAME; in
# the WebAssembly build, run by both builds and their files compared.
function(wg_straight_runner_test name script)
  if(WG_WEB)
    add_test(NAME runner_${name}
      COMMAND ${CMAKE_COMMAND} -DWEB=${WG_RUNNER} -DNATIVE=${WG_NATIVE_BUILD}/whirligo -DSCRIPT=${script}
        "-DFRAMES=${ARGN}" -DWORK=${WG_RUNNER_DATA}/${name} -P ${WG_RUNNER_DIR}/play_same_as_native.cmake)
  else()
    add_test(NAME runner_${name}
      COMMAND ${WG_RUNNER} --headless ${ARGN} --data ${WG_RUNNER_DATA}/${name} --script ${script})
  endif()
endfunction()
