# Turns the checked-in command table (src/puente/comandos.tsv: name, mode, owning subsystem) into
# the C++ table of the dispatcher and the front end's list of names and modes.
# Usage: cmake -DTABLA=<tsv> -DSALIDA_CPP=<file.cpp> -DSALIDA_TS=<file.ts> -P generar_comandos.cmake
# Either output may be omitted. The rows keep the file's order; the C++ side sorts them at
# compile time and checks them there (count, unique names).
if(NOT TABLA)
  message(FATAL_ERROR "TABLA is required")
endif()
file(STRINGS "${TABLA}" lineas ENCODING UTF-8)

set(filas_cpp "")
set(filas_ts "")
set(sincronos 0)
set(asincronos 0)
set(numero 0)
foreach(linea IN LISTS lineas)
  if(linea STREQUAL "" OR linea MATCHES "^#")
    continue()
  endif()
  if(NOT linea MATCHES "^([a-z0-9_]+)\t(sincrono|asincrono)\t([0-9]+)$")
    message(FATAL_ERROR "comandos.tsv: bad row: '${linea}'")
  endif()
  set(nombre "${CMAKE_MATCH_1}")
  set(modo "${CMAKE_MATCH_2}")
  set(subsistema "${CMAKE_MATCH_3}")
  math(EXPR numero "${numero} + 1")
  if(modo STREQUAL "sincrono")
    math(EXPR sincronos "${sincronos} + 1")
  else()
    math(EXPR asincronos "${asincronos} + 1")
  endif()
  string(APPEND filas_cpp "    {\"${nombre}\", Modo::${modo}, ${subsistema}},\n")
  string(APPEND filas_ts "  \"${nombre}\": \"${modo}\",\n")
endforeach()

function(escribir_si_cambia ruta contenido)
  if(EXISTS "${ruta}")
    file(READ "${ruta}" viejo)
    if(viejo STREQUAL contenido)
      return()
    endif()
  endif()
  file(WRITE "${ruta}" "${contenido}")
endfunction()

if(SALIDA_CPP)
  escribir_si_cambia("${SALIDA_CPP}" "// Generated from src/puente/comandos.tsv; do not edit.
#include \"puente/comandos_tabla.hpp\"

namespace puente {
namespace {

constexpr EntradaComando FILAS[] = {
${filas_cpp}};

constexpr auto TABLA = generado::ordenar(FILAS);
static_assert(generado::sin_repetidos(TABLA), \"comandos.tsv names a command twice\");

}  // namespace

const std::array<EntradaComando, NUMERO_COMANDOS>& tabla_comandos() { return TABLA; }

}  // namespace puente
")
endif()

if(SALIDA_TS)
  escribir_si_cambia("${SALIDA_TS}" "// Generated from src/puente/comandos.tsv by scripts/generar_comandos.cmake; do not edit.
// Refresh with: cmake --build <build folder> --target comandos_web
export type ModoComando = \"sincrono\" | \"asincrono\";

export const COMANDOS = {
${filas_ts}} as const satisfies Record<string, ModoComando>;

export type NombreComando = keyof typeof COMANDOS;

export const NUMERO_COMANDOS = ${numero};

export function esComando(nombre: string): nombre is NombreComando {
  return Object.prototype.hasOwnProperty.call(COMANDOS, nombre);
}
")
endif()
