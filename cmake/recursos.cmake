# The built front end (web/dist) becomes a generated source linked into the application area: every file
# Brotli-compressed in a perfect-hash table, with the script hashes of the security policy.
# A small C++ tool built first does the work, so nothing beyond the compiler is needed (the table's data is an
# assembler file: the project enables ASM).

set(KESTRUN_DIST "${CMAKE_SOURCE_DIR}/web/dist" CACHE PATH "Built front end to embed")

add_executable(kestrun_recursos_gen ${CMAKE_SOURCE_DIR}/cmake/recursos_generar.cpp ${CMAKE_SOURCE_DIR}/src/app/recursos.cpp
  ${CMAKE_SOURCE_DIR}/src/nucleo/aleatorio.cpp ${CMAKE_SOURCE_DIR}/src/nucleo/hex.cpp
  ${CMAKE_SOURCE_DIR}/src/nucleo/texto.cpp ${CMAKE_SOURCE_DIR}/src/nucleo/utf8.cpp)
target_include_directories(kestrun_recursos_gen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrun_recursos_gen PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

# Re-globbed on every build, so a new front-end build (new hashed names) regenerates the table.
file(GLOB_RECURSE KESTRUN_DIST_ARCHIVOS CONFIGURE_DEPENDS "${KESTRUN_DIST}/*")

set(KESTRUN_RECURSOS_GEN "${CMAKE_BINARY_DIR}/generado/recursos")
add_custom_command(
  OUTPUT ${KESTRUN_RECURSOS_GEN}/recursos_tabla.cpp ${KESTRUN_RECURSOS_GEN}/recursos_datos.S
         ${KESTRUN_RECURSOS_GEN}/recursos.bin
  COMMAND kestrun_recursos_gen "${KESTRUN_DIST}" "${KESTRUN_RECURSOS_GEN}"
  DEPENDS kestrun_recursos_gen ${KESTRUN_DIST_ARCHIVOS}
  COMMENT "Embedding the front end from ${KESTRUN_DIST}"
  VERBATIM)
set_source_files_properties(${KESTRUN_RECURSOS_GEN}/recursos_datos.S PROPERTIES
  OBJECT_DEPENDS ${KESTRUN_RECURSOS_GEN}/recursos.bin)
set_source_files_properties(${KESTRUN_RECURSOS_GEN}/recursos_tabla.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

set(KESTRUN_RECURSOS_FUENTES ${KESTRUN_RECURSOS_GEN}/recursos_tabla.cpp ${KESTRUN_RECURSOS_GEN}/recursos_datos.S)
# The assembled table never joins a unity batch.
set_source_files_properties(${KESTRUN_RECURSOS_FUENTES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
