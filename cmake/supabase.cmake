# Where the maker's backend is. Build settings; the running application also honours
# KESTRUN_BACKEND_URL and KESTRUN_BACKEND_CLAVE (tests point them at a loopback fake).
set(KESTRUN_BACKEND_URL "" CACHE STRING "Base address of the backend's REST interface, ending in /rest/v1/")
set(KESTRUN_BACKEND_CLAVE "" CACHE STRING "The backend's publishable key (never a service key)")
configure_file(${CMAKE_SOURCE_DIR}/cmake/supabase_config.hpp.in ${CMAKE_BINARY_DIR}/generado/supabase_config.hpp @ONLY)
