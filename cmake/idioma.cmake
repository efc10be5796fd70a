# The native translation tables (src/idiomas/<code>.json), built into the program.
file(GLOB KESTRUN_IDIOMAS_JSON CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/idiomas/*.json)
set(KESTRUN_IDIOMAS_CPP ${CMAKE_BINARY_DIR}/generado/idioma_tablas.cpp)
add_custom_command(
  OUTPUT ${KESTRUN_IDIOMAS_CPP}
  COMMAND ${CMAKE_COMMAND} -DCARPETA=${CMAKE_SOURCE_DIR}/src/idiomas -DSALIDA=${KESTRUN_IDIOMAS_CPP}
          -P ${CMAKE_SOURCE_DIR}/scripts/generar_idiomas.cmake
  DEPENDS ${KESTRUN_IDIOMAS_JSON} ${CMAKE_SOURCE_DIR}/scripts/generar_idiomas.cmake
  COMMENT "Embedding the translation tables"
  VERBATIM)
target_sources(kestrun_core PRIVATE ${KESTRUN_IDIOMAS_CPP})
