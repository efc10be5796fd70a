# Where the deals area's outside services are. Build settings; the running application also
# honours KESTRUN_PRECIOS_URL and KESTRUN_WEB_URL (tests point them at a loopback fake). Left
# empty, the price service has no answer.
set(KESTRUN_PRECIOS_URL "" CACHE STRING "The price-comparison service's web site, without the API path")
set(KESTRUN_WEB_URL "" CACHE STRING "The maker's web site, named in the price service's User-Agent")
configure_file(${CMAKE_SOURCE_DIR}/cmake/shopvyr_config.hpp.in ${CMAKE_BINARY_DIR}/generado/shopvyr_config.hpp @ONLY)
