# A runner script in the WebAssembly build against the same script in the native build: every dump
# and screenshot it writes, its dump on exit and a screenshot at its end must be the same bytes.
# Both run in the same folder, one after the other (the first's files then moved aside), with the
# data folder where the native tests keep it (runner-data/NAME below it), so that the paths the
# scripts and the dumps name are the same. The saved state's file is SQLite's to lay out: only the
# dumps (.json) and screenshots (.png) are compared. FRAMES (--check-frames for the scripted plays)
# is passed to both.
# Usage: cmake -DWEB=runner -DNATIVE=runner -DSCRIPT=play.wgs [-DFRAMES=...] -DWORK=folder/NAME
#              -P play_same_as_native.cmake
if(NOT EXISTS ${NATIVE})
  message(FATAL_ERROR "no native build to compare with (${NATIVE}): scripts/build.sh build makes it")
endif()
get_filename_component(name ${WORK} NAME)
set(run ${WORK}/run)
file(REMOVE_RECURSE ${WORK})
file(READ ${SCRIPT} play)
file(WRITE ${WORK}/play.wgs "${play}\nshot end-of-play.png\n")
foreach(side NATIVE WEB)
  file(MAKE_DIRECTORY ${run})
  execute_process(COMMAND ${${side}} --headless ${FRAMES} --data ${run}/runner-data/${name} --script ${WORK}/play.wgs
                          --dump-on-exit ${run}/end-of-play.json
                  WORKING_DIRECTORY ${run} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${side}: ${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the ${side} build's play failed (exit status ${code})")
  endif()
  file(RENAME ${run} ${WORK}/${side})
endforeach()
file(GLOB_RECURSE native RELATIVE ${WORK}/NATIVE ${WORK}/NATIVE/*.json ${WORK}/NATIVE/*.png)
file(GLOB_RECURSE web RELATIVE ${WORK}/WEB ${WORK}/WEB/*.json ${WORK}/WEB/*.png)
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
