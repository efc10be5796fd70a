# Replays one target's inputs with a temporary folder of its own, then fails if the target left
# anything in it: the folders a target makes for its files go when the replay ends.
#   cmake -DPROGRAMA=<fuzz_repeticion> -DOBJETIVO=<name> -DENTRADAS=<folder> -DTEMPORAL=<folder> -P sin_restos.cmake
file(REMOVE_RECURSE ${TEMPORAL})
file(MAKE_DIRECTORY ${TEMPORAL})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TEMPORAL} ${PROGRAMA} ${OBJETIVO} ${ENTRADAS}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
file(GLOB restos ${TEMPORAL}/*)
file(REMOVE_RECURSE ${TEMPORAL})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJETIVO}: the replay failed (${rc})")
endif()
if(restos)
  message(FATAL_ERROR "${OBJETIVO} left behind: ${restos}")
endif()
