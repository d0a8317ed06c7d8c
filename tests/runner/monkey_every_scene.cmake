# A short monkey from every scene class the game registers (so new scenes are covered as they
# land), every level open. Usage: cmake -DWHIRLIGO=... -DPREPARE=... -DDATA=... -DEVENTS=N -P this
execute_process(COMMAND ${WHIRLIGO} --list-scenes OUTPUT_VARIABLE classes RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR classes STREQUAL "")
  message(FATAL_ERROR "whirligo --list-scenes failed (${code})")
endif()
string(REPLACE "\n" ";" classes "${classes}")
list(FILTER classes EXCLUDE REGEX "^$")
set(failed "")
foreach(class ${classes})
  execute_process(COMMAND ${WHIRLIGO} --headless --monkey ${EVENTS} --seed 11 --prepare ${PREPARE} --start ${class}
                          --data ${DATA}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0 OR NOT out MATCHES "monkey: scene ${class}:")
    message("${out}${err}")
    list(APPEND failed ${class})
  endif()
endforeach()
list(LENGTH classes n)
if(failed)
  message(FATAL_ERROR "the monkey failed from: ${failed}")
endif()
message("the monkey passed from each of ${n} scene classes")
