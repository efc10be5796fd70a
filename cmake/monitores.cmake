# Monitors and work areas come from the X server (RandR, _NET_WORKAREA).
if(NOT X11_FOUND)
  message(FATAL_ERROR "libx11-dev, libxtst-dev and libxrandr-dev are needed (scripts/dependencias.sh installs them)")
endif()
target_link_libraries(kestrun_core PUBLIC PkgConfig::X11)
