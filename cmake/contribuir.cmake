# Where contributions go. Build settings, left empty here; the running application also honours
# an environment variable of each name (tests point them at loopback fakes). Left empty, no
# descriptor is found and nothing is sent.
set(KESTRUN_CONTRIBUCIONES_SITIO "" CACHE STRING "The contribution server descriptor on the product's web site (https, full address)")
set(KESTRUN_CONTRIBUCIONES_REPOSITORIO "" CACHE STRING "The same descriptor's raw-file address in the public repository's main branch")
set(KESTRUN_SERVIDOR_CONTRIBUCIONES "" CACHE STRING "The script web app's address of the built-in descriptor (https, .../macros/s/<id>/exec)")
set(KESTRUN_CONTRIBUCIONES_HOSTS "" CACHE STRING "Hosts a descriptor's address may name, separated by commas")
set(KESTRUN_CONTRIBUCIONES_DOMINIOS "" CACHE STRING "Domains whose subdomains a descriptor's address may name, separated by commas")
# The key of the one-way hashes that stand for the installation and the machine in an envelope: not
# a secret (anyone may read it in the program), it keeps the identifiers from being read back.
set(KESTRUN_CLAVE_HUELLAS_CONTRIBUCION "vornelle-kestrun/contribuciones/2" CACHE STRING "Key of the envelope's identifier hashes")
configure_file(${CMAKE_SOURCE_DIR}/cmake/contribuir_config.hpp.in ${CMAKE_BINARY_DIR}/generado/contribuir_config.hpp @ONLY)
