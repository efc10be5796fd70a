# The dispatcher's command table and the front end's copy of it, both generated from
# src/puente/comandos.tsv so neither side drifts.
set(KESTRUN_COMANDOS_TSV ${CMAKE_SOURCE_DIR}/src/puente/comandos.tsv)
set(KESTRUN_COMANDOS_GEN ${CMAKE_SOURCE_DIR}/scripts/generar_comandos.cmake)
set(KESTRUN_COMANDOS_CPP ${CMAKE_BINARY_DIR}/generado/comandos_tabla.cpp)
set(KESTRUN_COMANDOS_TS ${CMAKE_BINARY_DIR}/generado/comandos.gen.ts)

add_custom_command(
  OUTPUT ${KESTRUN_COMANDOS_CPP} ${KESTRUN_COMANDOS_TS}
  COMMAND ${CMAKE_COMMAND} -DTABLA=${KESTRUN_COMANDOS_TSV} -DSALIDA_CPP=${KESTRUN_COMANDOS_CPP}
          -DSALIDA_TS=${KESTRUN_COMANDOS_TS} -P ${KESTRUN_COMANDOS_GEN}
  DEPENDS ${KESTRUN_COMANDOS_TSV} ${KESTRUN_COMANDOS_GEN}
  COMMENT "Generating the command table"
  VERBATIM)


# web/src/comandos.gen.ts is checked in (the front end builds without CMake); this target
# rewrites it from the table, and test_app fails when the checked-in copy differs.
add_custom_target(comandos_web
  COMMAND ${CMAKE_COMMAND} -DTABLA=${KESTRUN_COMANDOS_TSV}
          -DSALIDA_TS=${CMAKE_SOURCE_DIR}/web/src/comandos.gen.ts -P ${KESTRUN_COMANDOS_GEN}
  DEPENDS ${KESTRUN_COMANDOS_TSV} ${KESTRUN_COMANDOS_GEN}
  VERBATIM)
set_source_files_properties(${KESTRUN_COMANDOS_CPP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The declared shapes of commands and events (src/puente/comandos_formas.txt): a small tool built
# first checks them against the table and writes the dispatcher's copy and the front end's types
# and validators (web/src/formas.gen.ts, checked in like comandos.gen.ts).
set(KESTRUN_FORMAS_TXT ${CMAKE_SOURCE_DIR}/src/puente/comandos_formas.txt)
set(KESTRUN_FORMAS_CPP ${CMAKE_BINARY_DIR}/generado/formas_texto.cpp)
set(KESTRUN_FORMAS_TS ${CMAKE_BINARY_DIR}/generado/formas.gen.ts)
add_executable(kestrun_formas_gen ${CMAKE_SOURCE_DIR}/cmake/formas_generar.cpp ${CMAKE_SOURCE_DIR}/src/puente/formas.cpp)
target_include_directories(kestrun_formas_gen PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_custom_command(
  OUTPUT ${KESTRUN_FORMAS_CPP} ${KESTRUN_FORMAS_TS}
  COMMAND kestrun_formas_gen ${KESTRUN_COMANDOS_TSV} ${KESTRUN_FORMAS_TXT} ${KESTRUN_FORMAS_CPP} ${KESTRUN_FORMAS_TS}
  DEPENDS kestrun_formas_gen ${KESTRUN_COMANDOS_TSV} ${KESTRUN_FORMAS_TXT}
  COMMENT "Checking and generating the declared command shapes"
  VERBATIM)
add_custom_target(formas_web
  COMMAND kestrun_formas_gen ${KESTRUN_COMANDOS_TSV} ${KESTRUN_FORMAS_TXT} - ${CMAKE_SOURCE_DIR}/web/src/formas.gen.ts
  DEPENDS kestrun_formas_gen ${KESTRUN_COMANDOS_TSV} ${KESTRUN_FORMAS_TXT}
  VERBATIM)
add_dependencies(comandos_web formas_web)
set_source_files_properties(${KESTRUN_FORMAS_CPP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
