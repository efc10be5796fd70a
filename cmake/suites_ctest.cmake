# Read by ctest when it starts: one test per suite of a test program (SUITES_PROGRAMA), named
# <SUITES_PREFIJO><suite>, each running that suite's tests in one process. A process per test
# costs more in start-up and exit under the sanitizers than most tests cost to run; the tests of
# a suite share their fixtures anyway. Each suite writes its results to
# <SUITES_RESULTADOS>/<name>.json, which scripts/pruebas.sh counts test by test.
execute_process(COMMAND "${SUITES_PROGRAMA}" --gtest_list_tests
  WORKING_DIRECTORY "${SUITES_CARPETA}" OUTPUT_VARIABLE salida ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  # A program that cannot even list its tests is one failing test, not a silently empty area.
  add_test("${SUITES_PREFIJO}listar" "${SUITES_PROGRAMA}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lineas "${salida}")
function(anadir prueba filtro)
  add_test("${prueba}" "${SUITES_PROGRAMA}" "--gtest_filter=${filtro}")
  set_tests_properties("${prueba}" PROPERTIES
    WORKING_DIRECTORY "${SUITES_CARPETA}" TIMEOUT 600
    ENVIRONMENT "${SUITES_ENTORNO};GTEST_OUTPUT=json:${SUITES_RESULTADOS}/${prueba}.json")
  if(SUITES_UNA_POR_PRUEBA)
    # The heaviest tests start first, so none is left running alone at the end of a run that
    # has no timings from an earlier one (a clean checkout).
    set_tests_properties("${prueba}" PROPERTIES COST 1000)
  endif()
endfunction()
foreach(linea IN LISTS lineas)
  # Suites start at the line's start ("Suite." or "Tipada/0.  # TypeParam = ..."); tests are indented.
  if(linea MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" nombre "${suite}")
    if(NOT SUITES_UNA_POR_PRUEBA)
      anadir("${SUITES_PREFIJO}${nombre}" "${suite}.*")
    endif()
  elseif(SUITES_UNA_POR_PRUEBA AND linea MATCHES "^  ([A-Za-z0-9_/]+)")
    # Programs whose every test is heavy (a real window) keep a process per test, run in parallel.
    anadir("${SUITES_PREFIJO}${nombre}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
