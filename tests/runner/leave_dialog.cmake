# Runs leave_dialog.wgs, then checks its dumps: the dialog came up and went with the cross, the tick
# was the last answer, and a new run on the same data folder finds the saved state on disk.
# Usage: cmake -DWHIRLIGO=... -DSCRIPT=... -DDATA=... -DWORK=... -P this
file(REMOVE_RECURSE ${DATA} ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${WHIRLIGO} --headless --data ${DATA} --script ${SCRIPT} --dump-on-exit ${WORK}/exit.json
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the run ended with ${code}:\n${out}${err}")
endif()

function(dump_value file out)
  file(READ ${WORK}/${file} json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${file}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
function(expect file expected)
  dump_value(${file} value ${ARGN})
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "${file} ${ARGN}: '${value}', expected '${expected}'")
  endif()
endfunction()

expect(leave-asked.json "[ \"LeaveDialog\" ]" dialogs up)
expect(leave-asked.json showExitPop host 0 call)
expect(leave-stayed.json "[]" dialogs up)
expect(leave-stayed.json no dialogs log 1 what)
expect(leave-stayed.json Main_Scrren scene)
dump_value(exit.json answers dialogs log)
string(JSON last LENGTH "${answers}")
math(EXPR last "${last} - 1")
expect(exit.json LeaveDialog dialogs log ${last} dialog)
expect(exit.json yes dialogs log ${last} what)

# What the game saved is on disk for the next run.
file(WRITE ${WORK}/saved.wgs "expect key isMusicOn false\n")
execute_process(COMMAND ${WHIRLIGO} --headless --data ${DATA} --script ${WORK}/saved.wgs
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the saved state is not on disk (${code}):\n${out}${err}")
endif()
message("leaving through the game's own dialog: passed")
