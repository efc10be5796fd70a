# The translation tables are one set for both halves: web/src/idiomas/<code>.json are the front
# end's assets and are also built into the program for the native side's own texts.
set(KESTRUN_IDIOMAS_DIR ${CMAKE_SOURCE_DIR}/web/src/idiomas)
file(GLOB KESTRUN_IDIOMAS_JSON CONFIGURE_DEPENDS ${KESTRUN_IDIOMAS_DIR}/*.json)
# The codes present go on the command line: adding or removing a table changes the command, and
# Ninja re-runs a command whose line changed even when no remaining input is newer.
set(KESTRUN_IDIOMAS_PRESENTES "")
foreach(f ${KESTRUN_IDIOMAS_JSON})
  get_filename_component(codigo ${f} NAME_WE)
  list(APPEND KESTRUN_IDIOMAS_PRESENTES ${codigo})
endforeach()
list(SORT KESTRUN_IDIOMAS_PRESENTES)
list(JOIN KESTRUN_IDIOMAS_PRESENTES "," KESTRUN_IDIOMAS_PRESENTES)
set(KESTRUN_IDIOMAS_CPP ${CMAKE_BINARY_DIR}/generado/idioma_tablas.cpp)
add_custom_command(
  OUTPUT ${KESTRUN_IDIOMAS_CPP}
  COMMAND ${CMAKE_COMMAND} -DCARPETA=${KESTRUN_IDIOMAS_DIR} -DPRESENTES=${KESTRUN_IDIOMAS_PRESENTES}
          -DSALIDA=${KESTRUN_IDIOMAS_CPP} -P ${CMAKE_SOURCE_DIR}/scripts/generar_idiomas.cmake
  DEPENDS ${KESTRUN_IDIOMAS_JSON} ${CMAKE_SOURCE_DIR}/scripts/generar_idiomas.cmake
  COMMENT "Embedding the translation tables"
  VERBATIM)
# Megabytes of string literal gain nothing from the precompiled headers.
set_source_files_properties(${KESTRUN_IDIOMAS_CPP} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
set_source_files_properties(${KESTRUN_IDIOMAS_CPP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
