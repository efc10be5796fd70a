# Builds the translation tables into the program: one C++ source holding the JSON text of
# <CARPETA>/<code>.json for each table code, in the native table order (empty text for a code
# that has no table: that language falls back to English at run time).
# Usage: cmake -DCARPETA=<web/src/idiomas> -DPRESENTES=<code,code,...> -DSALIDA=<file.cpp>
#              -P generar_idiomas.cmake
# PRESENTES names the codes that have a file; it is given so that the build re-runs this script
# when a table is added or removed.
cmake_minimum_required(VERSION 3.25)
set(codigos en zh-CN ru pt-BR de fr it ja pl ca ar)
string(REPLACE "," ";" presentes "${PRESENTES}")
foreach(codigo IN LISTS presentes)
  if(NOT codigo IN_LIST codigos AND NOT codigo STREQUAL "")
    message(WARNING "${CARPETA}/${codigo}.json is not a table of the program and is not built in")
  endif()
endforeach()
set(filas "")
foreach(codigo IN LISTS codigos)
  set(ruta "${CARPETA}/${codigo}.json")
  if(codigo IN_LIST presentes AND EXISTS "${ruta}")
    file(READ "${ruta}" texto)
    # A broken table would only show at run time as a language silently falling back to English.
    # CMake's reader is lenient (a trailing comma or a repeated key passes); the program's own
    # strict reading of every shipped table is checked by test_idioma.
    string(JSON tipo ERROR_VARIABLE error TYPE "${texto}")
    if(error)
      message(FATAL_ERROR "${ruta} is not valid JSON: ${error}")
    elseif(NOT tipo STREQUAL "OBJECT")
      message(FATAL_ERROR "${ruta} must hold one JSON object of Spanish text to translation")
    endif()
    string(FIND "${texto}" ")tabla\"" choque)
    if(NOT choque EQUAL -1)
      message(FATAL_ERROR "${ruta} contains the literal's closing delimiter )tabla\"")
    endif()
    string(APPEND filas "    R\"tabla(${texto})tabla\",  // ${codigo}\n")
  else()
    string(APPEND filas "    \"\",  // ${codigo}\n")
  endif()
endforeach()
set(contenido "// Generated from web/src/idiomas/; do not edit.
#include \"idioma/idioma.hpp\"

namespace idioma {

extern const std::array<std::string_view, NUMERO_TABLAS> TEXTOS_TABLAS;
const std::array<std::string_view, NUMERO_TABLAS> TEXTOS_TABLAS = {
${filas}};

}  // namespace idioma
")
# Unchanged output keeps its time stamp, so nothing downstream is rebuilt.
if(EXISTS "${SALIDA}")
  file(READ "${SALIDA}" viejo)
  if(viejo STREQUAL contenido)
    return()
  endif()
endif()
file(WRITE "${SALIDA}" "${contenido}")
