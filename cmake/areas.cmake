# An area is declared in the top-level CMakeLists.txt with the areas it may use, and built from the
# CMakeLists.txt beside its code, which lists its own sources (relative to that folder):
#
#   kestrun_declarar_area(configuracion USA nucleo idioma puente)      (CMakeLists.txt)
#   kestrun_area(configuracion FUENTES configuracion.cpp copia.cpp ...) (src/configuracion/)
#
# so what each area may depend on is read in one place, and adding a source touches only its area.
# Each area is one static library, kestrun_<name>, compiled as a unity build against the shared
# precompiled headers. Its folder under src/ is its name with "_" read as "/" (savevyr_bd is
# savevyr/bd) unless CARPETA names another.
#
# An area compiles with one include folder of its own, build/areas/<name>, holding links to its
# own headers and to those of the areas it declares, nothing else: including a header of an
# undeclared area fails to compile, even when nothing of it is linked. A sub-area nested in its
# parent's folder (savevyr/bd) is not part of the parent's headers. Programs and tests that link
# areas see all of src/.
#
# Under KESTRUN_COMPROBAR_AREAS every area is also linked whole, with only the areas it declares,
# into a throw-away program: using an undeclared area, or two areas using each other, leaves an
# undefined symbol and fails the build; and the configure step proves the include folders refuse
# an undeclared header.
set(KESTRUN_AREAS "" CACHE INTERNAL "")

# A program linked only for the link's verdict is emptied once linked: whole, the instrumented
# check of a large area is hundreds of megabytes, and there is one per area and per fuzz group.
# Its time stamp stays newer than its inputs, so it is linked again only when they change.
function(kestrun_solo_veredicto objetivo)
  add_custom_command(TARGET ${objetivo} POST_BUILD COMMAND truncate -s 0 $<TARGET_FILE:${objetivo}> VERBATIM)
endfunction()

# What an area is called, its folder and the areas it may use, before its own CMakeLists.txt builds it.
function(kestrun_declarar_area nombre)
  cmake_parse_arguments(A "" "CARPETA" "USA" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrun_declarar_area(${nombre}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT A_CARPETA)
    string(REPLACE "_" "/" A_CARPETA ${nombre})
  endif()
  get_property(ya GLOBAL PROPERTY KESTRUN_DECLARADA_${nombre} SET)
  if(ya)
    message(FATAL_ERROR "area ${nombre} is declared twice")
  endif()
  set_property(GLOBAL PROPERTY KESTRUN_DECLARADA_${nombre} TRUE)
  set_property(GLOBAL PROPERTY KESTRUN_CARPETA_${nombre} ${A_CARPETA})
  set_property(GLOBAL PROPERTY KESTRUN_USA_${nombre} ${A_USA})
  set_property(GLOBAL APPEND PROPERTY KESTRUN_ORDEN_DECLARADAS ${nombre})
endfunction()

# Builds every declared area, in the order declared, from the CMakeLists.txt of its folder (or of the
# nearest folder above it that has one: the deals areas share the shopvyr folder's).
function(kestrun_construir_areas)
  get_property(orden GLOBAL PROPERTY KESTRUN_ORDEN_DECLARADAS)
  # The programs and libraries the areas make sit at the top of the build, where the application
  # looks for its helpers (kestrun-gpu, the preload libraries) beside itself.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(hechas "")
  foreach(a ${orden})
    get_property(c GLOBAL PROPERTY KESTRUN_CARPETA_${a})
    while(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${c}/CMakeLists.txt)
      get_filename_component(c ${c} DIRECTORY)
      if(c STREQUAL "")
        message(FATAL_ERROR "area ${a} has no CMakeLists.txt in its folder or above it")
      endif()
    endwhile()
    if(NOT c IN_LIST hechas)
      list(APPEND hechas ${c})
      add_subdirectory(${CMAKE_SOURCE_DIR}/src/${c} ${CMAKE_BINARY_DIR}/src/${c})
    endif()
    if(NOT TARGET kestrun_${a})
      message(FATAL_ERROR "area ${a} is declared but src/${c}/CMakeLists.txt does not build it")
    endif()
  endforeach()
endfunction()

function(kestrun_area nombre)
  cmake_parse_arguments(A "" "" "FUENTES;LIBRERIAS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrun_area(${nombre}): unknown arguments ${A_UNPARSED_ARGUMENTS} (what an area uses is declared at the top level)")
  endif()
  get_property(declarada GLOBAL PROPERTY KESTRUN_DECLARADA_${nombre} SET)
  if(NOT declarada)
    message(FATAL_ERROR "area ${nombre} is built but not declared in the top-level CMakeLists.txt")
  endif()
  get_property(A_CARPETA GLOBAL PROPERTY KESTRUN_CARPETA_${nombre})
  get_property(A_USA GLOBAL PROPERTY KESTRUN_USA_${nombre})
  set(fuentes "")
  foreach(f ${A_FUENTES})
    if(IS_ABSOLUTE ${f})
      list(APPEND fuentes ${f})
    else()
      list(APPEND fuentes ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
  endforeach()
  add_library(kestrun_${nombre} STATIC ${fuentes})
  set_target_properties(kestrun_${nombre} PROPERTIES
    KESTRUN_AREA ${nombre} KESTRUN_CARPETA ${A_CARPETA} KESTRUN_USA "${A_USA}")
  target_include_directories(kestrun_${nombre} PRIVATE ${CMAKE_BINARY_DIR}/areas/${nombre})
  target_include_directories(kestrun_${nombre} PUBLIC ${CMAKE_BINARY_DIR}/generado)
  # What is not an area (the program, the tests, the fuzz targets) sees every header; an area
  # that uses this one sees only its own include folder.
  target_include_directories(kestrun_${nombre} INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:KESTRUN_AREA>>>:${CMAKE_SOURCE_DIR}/src>)
  target_link_libraries(kestrun_${nombre} PUBLIC kestrun_externas)
  # Linked privately: a static library still hands its areas on to the link, but not their headers.
  foreach(u ${A_USA})
    target_link_libraries(kestrun_${nombre} PRIVATE kestrun_${u})
  endforeach()
  if(A_LIBRERIAS)
    target_link_libraries(kestrun_${nombre} PUBLIC ${A_LIBRERIAS})
  endif()
  target_precompile_headers(kestrun_${nombre} REUSE_FROM kestrun_pch)
  set_target_properties(kestrun_${nombre} PROPERTIES UNITY_BUILD ${KESTRUN_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  if(NOT KESTRUN_AREAS)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestrun_areas_enlazar)
  endif()
  set(KESTRUN_AREAS ${KESTRUN_AREAS} ${nombre} CACHE INTERNAL "")

  if(KESTRUN_COMPROBAR_AREAS)
    # One compiled main for every check.
    if(NOT TARGET kestrun_comprobar_main)
      add_library(kestrun_comprobar_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/comprobar_area.cpp)
      set_target_properties(kestrun_comprobar_main PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    endif()
    add_executable(comprobar_area_${nombre} $<TARGET_OBJECTS:kestrun_comprobar_main>)
    target_link_libraries(comprobar_area_${nombre} PRIVATE
      -Wl,--whole-archive kestrun_${nombre} -Wl,--no-whole-archive)
    foreach(u ${A_USA})
      target_link_libraries(comprobar_area_${nombre} PRIVATE kestrun_${u})
    endforeach()
    # Only the link's verdict matters: no debug information to write into a program never run.
    target_link_options(comprobar_area_${nombre} PRIVATE -Wl,--no-undefined -Wl,--strip-all)
    kestrun_solo_veredicto(comprobar_area_${nombre})
  endif()
endfunction()

# Fills every area's include folder once all areas are declared (deferred to the end of the
# top-level CMakeLists.txt, so a parent knows which of its subfolders are areas of their own).
function(kestrun_areas_enlazar)
  set(carpetas "")
  foreach(a ${KESTRUN_AREAS})
    get_target_property(c kestrun_${a} KESTRUN_CARPETA)
    list(APPEND carpetas ${c})
  endforeach()
  foreach(a ${KESTRUN_AREAS})
    set(dir ${CMAKE_BINARY_DIR}/areas/${a})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    get_target_property(usa kestrun_${a} KESTRUN_USA)
    if(NOT usa)
      set(usa "")
    endif()
    foreach(u ${a} ${usa})
      if(NOT TARGET kestrun_${u})
        message(FATAL_ERROR "area ${a} uses ${u}, which is not an area")
      endif()
      get_target_property(c kestrun_${u} KESTRUN_CARPETA)
      # Listed at every build, so a new header or folder configures again.
      file(GLOB entradas LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${c}/*)
      foreach(e ${entradas})
        get_filename_component(n ${e} NAME)
        if(IS_DIRECTORY ${e})
          # A sub-area's folder belongs to that area; the test doubles belong to the tests.
          if("${c}/${n}" IN_LIST carpetas OR n STREQUAL "prueba")
            continue()
          endif()
        elseif(NOT n MATCHES "\\.(hpp|h)$")
          continue()
        endif()
        file(MAKE_DIRECTORY ${dir}/${c})
        file(CREATE_LINK ${e} ${dir}/${c}/${n} SYMBOLIC)
      endforeach()
    endforeach()
  endforeach()
  if(KESTRUN_COMPROBAR_AREAS)
    kestrun_areas_comprobar_inclusion()
  endif()
endfunction()

# Proof that the include folders do their job: the lowest area reaches its own headers, and
# neither a header of an area above it nor a parent's nested sub-area compiles.
function(kestrun_areas_comprobar_inclusion)
  set(casos
    "nucleo|nucleo/texto.hpp|SI"
    "nucleo|plataforma/entorno.hpp|NO"
    "plataforma|plataforma/entorno.hpp|SI"
    "plataforma|puente/despachador.hpp|NO"
    "savevyr|savevyr/savevyr.hpp|SI"
    "savevyr|savevyr/bd/base.hpp|NO"
    "replay_directo|puente/shell.hpp|SI"
    "replay_directo|app/shell.hpp|NO")
  foreach(caso ${casos})
    string(REPLACE "|" ";" partes ${caso})
    list(GET partes 0 area)
    list(GET partes 1 cabecera)
    list(GET partes 2 esperado)
    if(NOT TARGET kestrun_${area})
      continue()
    endif()
    try_compile(compila SOURCE_FROM_CONTENT inclusion.cpp "#include \"${cabecera}\"\nint main() { return 0; }\n"
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${CMAKE_BINARY_DIR}/areas/${area}"
      CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
      NO_CACHE OUTPUT_VARIABLE salida)
    if(esperado STREQUAL "SI" AND NOT compila)
      message(FATAL_ERROR "area ${area} cannot include its own or a declared header ${cabecera}:\n${salida}")
    elseif(esperado STREQUAL "NO" AND compila)
      message(FATAL_ERROR "area ${area} includes ${cabecera} without declaring its area")
    elseif(esperado STREQUAL "NO" AND NOT salida MATCHES "file not found|No such file")
      message(FATAL_ERROR "including ${cabecera} in area ${area} failed for another reason than a missing header:\n${salida}")
    endif()
  endforeach()
endfunction()

# The areas the given ones declare, and those declare, and so on: every area a program that links
# the given ones reaches, the given ones included.
function(kestrun_areas_alcanzadas salida)
  set(vistas "")
  set(pendientes ${ARGN})
  while(pendientes)
    list(POP_FRONT pendientes a)
    if(a IN_LIST vistas)
      continue()
    endif()
    list(APPEND vistas ${a})
    get_property(usa GLOBAL PROPERTY KESTRUN_USA_${a})
    list(APPEND pendientes ${usa})
  endwhile()
  set(${salida} ${vistas} PARENT_SCOPE)
endfunction()
