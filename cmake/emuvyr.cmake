# Where the emulator front end downloads the per-system game databases from (scheme and host; the
# path is fixed). A build setting, never committed: a release build passes it (-D...); the running
# application also honours an environment variable of the same name (tests point it at a loopback
# fake). Empty: nothing is downloaded and games keep their file names.
set(KESTRUN_EMUVYR_BASES "" CACHE STRING "Host of the game databases, scheme and host")
# Where the box-art covers of named emulated games are shown from (scheme, host and "/"): the
# public thumbnail service; the variable of the same name overrides it at run time.
set(KESTRUN_EMUVYR_PORTADAS "https://thumbnails.libretro.com/" CACHE STRING "Base address of the box-art thumbnails")
configure_file(${CMAKE_SOURCE_DIR}/cmake/emuvyr_config.hpp.in ${CMAKE_BINARY_DIR}/generado/emuvyr_config.hpp @ONLY)
