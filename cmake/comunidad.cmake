# Where the fixes board is: its own backend, not the one of cmake/supabase.cmake. Build settings;
# the running application also honours KESTRUN_FIXVYR_URL and KESTRUN_FIXVYR_CLAVE (tests point
# them at a loopback fake). Left empty, every board call finds no answer.
set(KESTRUN_FIXVYR_URL "" CACHE STRING "Base address of the fixes board's REST interface, ending in /rest/v1/")
set(KESTRUN_FIXVYR_CLAVE "" CACHE STRING "The fixes board's publishable key (never a service key)")
configure_file(${CMAKE_SOURCE_DIR}/cmake/fixvyr_config.hpp.in ${CMAKE_BINARY_DIR}/generado/fixvyr_config.hpp @ONLY)

# Where the followed channels are looked up: the social script (left empty, nothing is asked and
# every Twitch channel is followed unconfirmed) and the two platforms' public sites. The running
# application honours KESTRUN_SOCIAL_URL, KESTRUN_SOCIAL_KICK_URL, KESTRUN_SOCIAL_YOUTUBE_URL and,
# for the live checks' images, KESTRUN_SOCIAL_YOUTUBE_IMG_URL and KESTRUN_SOCIAL_TWITCH_IMG_URL.
set(KESTRUN_SOCIAL_URL "" CACHE STRING "Address of the social script web app")
set(KESTRUN_SOCIAL_KICK_URL "https://kick.com" CACHE STRING "Base address of Kick's site")
set(KESTRUN_SOCIAL_YOUTUBE_URL "https://www.youtube.com" CACHE STRING "Base address of YouTube's site")
set(KESTRUN_SOCIAL_YOUTUBE_IMG_URL "https://i.ytimg.com" CACHE STRING "Base address of YouTube's image host")
set(KESTRUN_SOCIAL_TWITCH_IMG_URL "https://static-cdn.jtvnw.net" CACHE STRING "Base address of Twitch's static image host")
configure_file(${CMAKE_SOURCE_DIR}/cmake/social_config.hpp.in ${CMAKE_BINARY_DIR}/generado/social_config.hpp @ONLY)
