# Where the fixes board is: its own backend, not the one of cmake/supabase.cmake. Build settings;
# the running application also honours KESTRUN_FIXVYR_URL and KESTRUN_FIXVYR_CLAVE (tests point
# them at a loopback fake). Left empty, every board call finds no answer.
set(KESTRUN_FIXVYR_URL "" CACHE STRING "Base address of the fixes board's REST interface, ending in /rest/v1/")
set(KESTRUN_FIXVYR_CLAVE "" CACHE STRING "The fixes board's publishable key (never a service key)")
configure_file(${CMAKE_SOURCE_DIR}/cmake/fixvyr_config.hpp.in ${CMAKE_BINARY_DIR}/generado/fixvyr_config.hpp @ONLY)
