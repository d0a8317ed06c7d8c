# Runs rate_popup_up.wgs with a connection, then half a minute on the level list, then the popup's
# close button (537, 368 on its panel: (567, 716) on the screen): the popup came on the loading
# screen, stayed above the level list, and went with its button only.
# Usage: cmake -DWHIRLIGO=... -DSCRIPT=... -DDATA=... -DWORK=... -P this
file(REMOVE_RECURSE ${DATA} ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${SCRIPT} script)
file(WRITE ${WORK}/popup.wgs "${script}wait 30\nexpect scene LevelScreen\ndump popup-stayed.json\ntap 567 716\nwait 0.5\n")
execute_process(COMMAND ${WHIRLIGO} --headless --online yes --data ${DATA} --script ${WORK}/popup.wgs
                        --dump-on-exit ${WORK}/closed.json
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the run ended with ${code}:\n${out}${err}")
endif()

function(expect file expected)
  file(READ ${WORK}/${file} json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error OR NOT value STREQUAL expected)
    message(FATAL_ERROR "${file} ${ARGN}: '${value}${error}', expected '${expected}'")
  endif()
endfunction()

expect(popup-stayed.json "[ \"RatePopup\" ]" dialogs up)
expect(popup-stayed.json ON globals isReviewRunning)
expect(closed.json "[]" dialogs up)
expect(closed.json closed dialogs log 1 what)
expect(closed.json OFF globals isReviewRunning)
expect(closed.json LevelScreen scene)
message("the rate-us popup stayed up until its close button: passed")
