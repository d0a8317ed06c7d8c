# A child at the grown-ups' gate: the monkey's taps, drags and back keys from the completion screen
# (its more-apps button; the levels' cameras after it) and from the rate-us popup (its rate and
# contact buttons) never reach the host's links or sharing, though they meet the gate. EVENTS in
# all from each start, in as many runs as it takes: a child may also leave the game by the leaving
# dialog's tick, which ends a run.
# Usage: cmake -DWHIRLIGO=... -DPOPUP=rate_popup_up.wgs -DDATA=... -DWORK=... -DEVENTS=N -P this
file(REMOVE_RECURSE ${DATA} ${WORK})
file(MAKE_DIRECTORY ${DATA} ${WORK})

foreach(start completion popup)
  if(start STREQUAL completion)
    set(from --start Game_Over_Scean)
  else()
    set(from --prepare ${POPUP})
  endif()
  set(done 0)
  set(seed 1)
  set(gates 0)
  while(done LESS EVENTS)
    math(EXPR events "${EVENTS} - ${done}")
    set(dump ${WORK}/${start}-${seed}.json)
    execute_process(COMMAND ${WHIRLIGO} --headless --online yes --monkey ${events} --seed ${seed} ${from}
                            --data ${DATA} --dump-on-exit ${dump}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0 OR NOT out MATCHES "monkey: passed")
      message(FATAL_ERROR "the monkey from the ${start} (seed ${seed}) failed:\n${out}${err}")
    endif()
    if(NOT out MATCHES "monkey: seed ${seed}, ([0-9]+) events")
      message(FATAL_ERROR "no event count from the monkey:\n${out}")
    endif()
    math(EXPR done "${done} + ${CMAKE_MATCH_1}")

    # The dump as the runner writes it: one key and its value to a line.
    file(STRINGS ${dump} reached REGEX "\"call\": \"(openURL|sharePhoto|showLoadingBar)\"")
    if(reached)
      message(FATAL_ERROR "the monkey from the ${start} (seed ${seed}) reached the host: ${reached}")
    endif()
    file(READ ${dump} json)
    string(REGEX MATCHALL "\"dialog\": \"ParentalGate\",[^}]*\"what\": \"[a-z ]+\"" gate "${json}")
    foreach(entry ${gate})
      if(entry MATCHES "\"shown\"$")
        math(EXPR gates "${gates} + 1")
      elseif(entry MATCHES "\"passed\"$")
        message(FATAL_ERROR "the monkey from the ${start} (seed ${seed}) got through the gate")
      endif()
    endforeach()
    math(EXPR seed "${seed} + 1")
  endwhile()
  if(gates EQUAL 0)
    message(FATAL_ERROR "the monkey from the ${start} never met the gate: the test shows nothing")
  endif()
  math(EXPR runs "${seed} - 1")
  message("from the ${start}: ${done} events in ${runs} runs, the gate met ${gates} times, never passed")
endforeach()
