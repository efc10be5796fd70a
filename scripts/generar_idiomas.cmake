# Builds the native side's translation tables into the program: one C++ source holding the JSON
# text of src/idiomas/<code>.json for each table code (empty text for a code without a file).
# Usage: cmake -DCARPETA=<src/idiomas> -DSALIDA=<file.cpp> -P generar_idiomas.cmake
set(codigos en zh-CN ru pt-BR de fr it ja pl ca ar)
set(filas "")
foreach(codigo IN LISTS codigos)
  set(ruta "${CARPETA}/${codigo}.json")
  if(EXISTS "${ruta}")
    file(READ "${ruta}" texto)
    string(FIND "${texto}" ")tabla\"" choque)
    if(NOT choque EQUAL -1)
      message(FATAL_ERROR "${ruta} contains the literal's closing delimiter")
    endif()
    string(APPEND filas "    R\"tabla(${texto})tabla\",  // ${codigo}\n")
  else()
    string(APPEND filas "    \"\",  // ${codigo}\n")
  endif()
endforeach()
set(contenido "// Generated from src/idiomas/; do not edit.
#include \"idioma.hpp\"

namespace idioma {

extern const std::array<std::string_view, NUMERO_TABLAS> TEXTOS_TABLAS;
const std::array<std::string_view, NUMERO_TABLAS> TEXTOS_TABLAS = {
${filas}};

}  // namespace idioma
")
if(EXISTS "${SALIDA}")
  file(READ "${SALIDA}" viejo)
  if(viejo STREQUAL contenido)
    return()
  endif()
endif()
file(WRITE "${SALIDA}" "${contenido}")
