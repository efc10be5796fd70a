# Read by ctest when it starts: one test per suite of a test program (SUITES_PROGRAMA), named
# <SUITES_PREFIJO><suite>, each running that suite's tests in one process, so a suite or a test
# can be picked by name (ctest --preset debug -R 'tiendas\.Vdf'). The main pass does not use
# ctest: scripts/pruebas.sh runs each program whole.
# Every ctest start lists every program, so the list is kept beside this file until the program is
# built again: a run of one area's tests does not start all the others first.
get_filename_component(nombre_programa "${SUITES_PROGRAMA}" NAME)
set(lista_guardada "${SUITES_CARPETA}/suites/${nombre_programa}.lista")
if(EXISTS "${SUITES_PROGRAMA}" AND NOT "${SUITES_PROGRAMA}" IS_NEWER_THAN "${lista_guardada}")
  file(READ "${lista_guardada}" salida)
  set(rc 0)
else()
  execute_process(COMMAND "${SUITES_PROGRAMA}" --gtest_list_tests
    WORKING_DIRECTORY "${SUITES_CARPETA}" OUTPUT_VARIABLE salida ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    file(WRITE "${lista_guardada}" "${salida}")
  endif()
endif()
if(NOT rc EQUAL 0)
  # A program that cannot even list its tests is one failing test, not a silently empty area.
  add_test("${SUITES_PREFIJO}listar" "${SUITES_PROGRAMA}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lineas "${salida}")
function(anadir prueba filtro)
  add_test("${prueba}" "${SUITES_PROGRAMA}" "--gtest_filter=${filtro}")
  set_tests_properties("${prueba}" PROPERTIES
    WORKING_DIRECTORY "${SUITES_CARPETA}" TIMEOUT 900 ENVIRONMENT "${SUITES_ENTORNO}")
  if(SUITES_VENTANA)
    # Real windows run one at a time: several at once on a busy machine only slow each other.
    set_tests_properties("${prueba}" PROPERTIES RESOURCE_LOCK ventana)
  endif()
endfunction()
foreach(linea IN LISTS lineas)
  # Suites start at the line's start ("Suite." or "Tipada/0.  # TypeParam = ..."); tests are indented.
  if(linea MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" nombre "${suite}")
    if(NOT SUITES_VENTANA)
      anadir("${SUITES_PREFIJO}${nombre}" "${suite}.*")
    endif()
  elseif(SUITES_VENTANA AND linea MATCHES "^  ([A-Za-z0-9_/]+)")
    # Each real-window test its own ctest test, so one can be picked alone.
    anadir("${SUITES_PREFIJO}${nombre}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
