# Where the save rules database is published and the key its manifests are signed with. Build
# settings; the running application also honours KESTRUN_BD_SITIO, KESTRUN_BD_ESPEJO and
# KESTRUN_BD_CLAVE (tests point them at a loopback fake and a key of their own).
# An empty key verifies nothing: every manifest is then refused as unsigned.
set(KESTRUN_BD_SITIO "" CACHE STRING "Base address of the download site, ending in /")
set(KESTRUN_BD_ESPEJO "" CACHE STRING "Base address of the public mirror, ending in /")
set(KESTRUN_BD_CLAVE "" CACHE STRING "Base64 of the minisign public-key file that signs the database manifests")
configure_file(${CMAKE_SOURCE_DIR}/cmake/savevyr_bd_config.hpp.in ${CMAKE_BINARY_DIR}/generado/savevyr_bd_config.hpp @ONLY)
