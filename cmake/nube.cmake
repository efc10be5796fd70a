# Where the three cloud-storage services answer (scheme and host of Google Drive's API, token
# endpoint and authorisation page, Microsoft Graph and the Microsoft identity platform, Dropbox's
# API, content and token endpoints and authorisation page), and this build's client credentials. Build settings, never committed: a release
# build passes them (-D...); the running application also honours environment variables of the
# same names (tests point the addresses at a loopback fake). Without a client identifier a
# provider cannot be linked, and says so.
set(KESTRUN_NUBE_GOOGLE_API "" CACHE STRING "Google Drive API, scheme and host")
set(KESTRUN_NUBE_GOOGLE_TOKEN "" CACHE STRING "Google OAuth token endpoint's host")
set(KESTRUN_NUBE_ONEDRIVE_API "" CACHE STRING "Microsoft Graph, scheme and host")
set(KESTRUN_NUBE_ONEDRIVE_TOKEN "" CACHE STRING "Microsoft identity platform's host")
set(KESTRUN_NUBE_DROPBOX_API "" CACHE STRING "Dropbox API, scheme and host")
set(KESTRUN_NUBE_DROPBOX_CONTENIDO "" CACHE STRING "Dropbox content API, scheme and host")
set(KESTRUN_NUBE_DROPBOX_TOKEN "" CACHE STRING "Dropbox OAuth token endpoint's host")
set(KESTRUN_NUBE_GOOGLE_AUTORIZAR "" CACHE STRING "Google's OAuth authorisation page, scheme and host")
set(KESTRUN_NUBE_DROPBOX_AUTORIZAR "" CACHE STRING "Dropbox's OAuth authorisation page, scheme and host")
set(KESTRUN_NUBE_GOOGLE_ID "" CACHE STRING "Google installed-application client identifier")
set(KESTRUN_NUBE_GOOGLE_SECRETO "" CACHE STRING "Google installed-application client secret")
set(KESTRUN_NUBE_ONEDRIVE_ID "" CACHE STRING "OneDrive application (client) identifier")
set(KESTRUN_NUBE_DROPBOX_ID "" CACHE STRING "Dropbox app key")
configure_file(${CMAKE_SOURCE_DIR}/cmake/nube_config.hpp.in ${CMAKE_BINARY_DIR}/generado/nube_config.hpp @ONLY)
