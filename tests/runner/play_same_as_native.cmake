# A scripted play in the WebAssembly build, every frame checked, against the same play in the
# native build: every dump and screenshot the play writes, its dump on exit and a screenshot at its
# end must be the same bytes. Both play on the same data folder, one after the other, so that the
# paths the dumps name are the same.
# Usage: cmake -DWEB=runner -DNATIVE=runner -DSCRIPT=play.wgs -DWORK=folder -P play_same_as_native.cmake
if(NOT EXISTS ${NATIVE})
  message(FATAL_ERROR "no native build to compare with (${NATIVE}): scripts/build.sh build makes it")
endif()
file(REMOVE_RECURSE ${WORK})
file(READ ${SCRIPT} play)
file(WRITE ${WORK}/play.wgs "${play}\nshot end-of-play.png\n")
foreach(side NATIVE WEB)
  file(REMOVE_RECURSE ${WORK}/data)
  file(MAKE_DIRECTORY ${WORK}/${side})
  execute_process(COMMAND ${${side}} --headless --check-frames --data ${WORK}/data --script ${WORK}/play.wgs
                          --dump-on-exit ${WORK}/${side}/end-of-play.json
                  WORKING_DIRECTORY ${WORK}/${side} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${side}: ${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the ${side} build's play failed (exit status ${code})")
  endif()
endforeach()
file(GLOB_RECURSE native RELATIVE ${WORK}/NATIVE ${WORK}/NATIVE/*)
file(GLOB_RECURSE web RELATIVE ${WORK}/WEB ${WORK}/WEB/*)
if(NOT native STREQUAL web)
  message(FATAL_ERROR "the builds wrote different files:\n  native: ${native}\n  web: ${web}")
endif()
set(differ "")
foreach(f ${native})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/NATIVE/${f} ${WORK}/WEB/${f} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    list(APPEND differ ${f})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "the WebAssembly build wrote other bytes than the native build in: ${differ} (both in ${WORK})")
endif()
list(LENGTH native n)
message("the same ${n} files from both builds")
