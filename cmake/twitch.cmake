# Twitch sign-in: Twitch's OAuth server (scheme, host and the path /oauth2), its API (scheme, host
# and the path /helix), the EventSub WebSocket address, and this build's Twitch client identifier.
# Build settings: a release build passes the client identifier (-D...), which is left empty here;
# the running application also honours environment variables of the same names (tests point every
# address at a loopback fake). Without the client identifier the Twitch sign-in is not available,
# and says so.
set(KESTRUN_TWITCH_OAUTH "https://id.twitch.tv/oauth2" CACHE STRING "Twitch's OAuth server, with its /oauth2 path")
set(KESTRUN_TWITCH_API "https://api.twitch.tv/helix" CACHE STRING "Twitch's API, with its /helix path")
set(KESTRUN_TWITCH_EVENTSUB "wss://eventsub.wss.twitch.tv/ws" CACHE STRING "Twitch's EventSub WebSocket address")
set(KESTRUN_TWITCH_CLIENTE "" CACHE STRING "Twitch client identifier")
configure_file(${CMAKE_SOURCE_DIR}/cmake/twitch_config.hpp.in ${CMAKE_BINARY_DIR}/generado/twitch_config.hpp @ONLY)
