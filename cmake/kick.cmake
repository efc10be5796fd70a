# Kick sign-in: Kick's OAuth server (scheme, host and the path /oauth) and public API (scheme,
# host and the path /public/v1), the maker's token-exchange service, and this build's Kick client
# identifier. Build settings: a release build passes the exchange service and the client
# identifier (-D...), which are left empty here; the running application also honours
# environment variables of the same names (tests point every address at a loopback fake, and
# KESTRUN_KICK_PUERTO moves the sign-in's loopback port). Without the exchange service or the
# client identifier the Kick sign-in is not available, and says so.
set(KESTRUN_KICK_OAUTH "https://id.kick.com/oauth" CACHE STRING "Kick's OAuth server, with its /oauth path")
set(KESTRUN_KICK_API "https://api.kick.com/public/v1" CACHE STRING "Kick's public API, with its /public/v1 path")
set(KESTRUN_KICK_INTERCAMBIO "" CACHE STRING "The maker's token-exchange service for Kick, scheme and host")
set(KESTRUN_KICK_CLIENTE "" CACHE STRING "Kick client identifier")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kick_config.hpp.in ${CMAKE_BINARY_DIR}/generado/kick_config.hpp @ONLY)
