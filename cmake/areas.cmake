# The one function that declares an area: its own sources, listed, and the areas it may use.
#
#   kestrun_area(configuracion FUENTES configuracion/configuracion.cpp ... USA nucleo idioma puente)
#
# Each area is one static library, kestrun_<name>, compiled as a unity build against the shared
# precompiled headers. Under KESTRUN_COMPROBAR_AREAS every area is also linked whole, with only the
# areas it declares, into a throw-away program: using an undeclared area, or two areas using each
# other, leaves an undefined symbol and fails the build.
set(KESTRUN_AREAS "" CACHE INTERNAL "")

function(kestrun_area nombre)
  cmake_parse_arguments(A "" "" "FUENTES;USA;LIBRERIAS" ${ARGN})
  set(fuentes "")
  foreach(f ${A_FUENTES})
    if(IS_ABSOLUTE ${f})
      list(APPEND fuentes ${f})
    else()
      list(APPEND fuentes ${CMAKE_SOURCE_DIR}/src/${f})
    endif()
  endforeach()
  add_library(kestrun_${nombre} STATIC ${fuentes})
  target_include_directories(kestrun_${nombre} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generado)
  target_link_libraries(kestrun_${nombre} PUBLIC kestrun_externas)
  foreach(u ${A_USA})
    target_link_libraries(kestrun_${nombre} PUBLIC kestrun_${u})
  endforeach()
  if(A_LIBRERIAS)
    target_link_libraries(kestrun_${nombre} PUBLIC ${A_LIBRERIAS})
  endif()
  target_precompile_headers(kestrun_${nombre} REUSE_FROM kestrun_pch)
  set_target_properties(kestrun_${nombre} PROPERTIES UNITY_BUILD ${KESTRUN_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  set(KESTRUN_AREAS ${KESTRUN_AREAS} ${nombre} CACHE INTERNAL "")
  # What the area declares, for the programs that link it (the test programs).
  set_property(GLOBAL PROPERTY KESTRUN_USA_${nombre} ${A_USA})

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
  endif()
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
