# Account-bound identifiers and secrets are build settings: cache variables with working
# defaults, compiled into one generated header (build_settings.hpp).
set(QV_APP_ID "com.morvane.qv" CACHE STRING "Package identifier")
set(QV_APPLE_ID "1480123456" CACHE STRING "Numeric store id on the other platform")
# Empty by default: a build without a promotion server makes no request and shows no popup. Whoever
# releases the game sets it, e.g. -DQV_CROSS_URL='https://promo.example/cross/?title=morvane.qv'.
set(QV_CROSS_URL "" CACHE STRING "Cross-promotion endpoint up to its title (https); empty: no cross-promotion")
# The page's games server: an address starting with "/" is on the page's own origin (nginx publishes the
# games server there, scripts/serve-web passes it on to ./run --games-server's); an https address names
# another host; empty: the games service keeps to the player's browser. The desktop takes --games-url.
set(QV_WEB_GAMES_URL "/games/" CACHE STRING "Games server of the page: /PATH/ on its own origin, an https address, or empty")
if(NOT "${QV_WEB_GAMES_URL}" STREQUAL "" AND NOT "${QV_WEB_GAMES_URL}" MATCHES "^(/|https://)[^ ]*$")
  message(FATAL_ERROR "QV_WEB_GAMES_URL must start with / or https://, or be empty")
endif()
# Store pages that a desktop or a browser can open (https), in place of the phones' store addresses;
# empty: the button tells the player there is nothing to open.
set(QV_WEB_REVIEW_URL "https://play.google.com/store/apps/details?id=${QV_APP_ID}" CACHE STRING
    "Web page of the game in the store, for the review button on desktops and in browsers (https; empty: none)")
set(QV_WEB_DEVELOPER_URL "https://play.google.com/store/apps/developer?id=Morvane+Interactive" CACHE STRING
    "Web page of the maker's other games, for the more-games button on desktops and in browsers (https; empty: none)")
foreach(_url QV_WEB_REVIEW_URL QV_WEB_DEVELOPER_URL)
  if(NOT "${${_url}}" STREQUAL "" AND NOT "${${_url}}" MATCHES "^https://[^ ]+$")
    message(FATAL_ERROR "${_url} must be an https address or empty")
  endif()
endforeach()
# The fallback font as the system package installs it; the game's resources need no copy of it.
set(QV_SYSTEM_FALLBACK_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH
    "DejaVu Sans Bold of the system (package fonts-dejavu-core)")
set(QV_PREFS_SALT "ef3f6159b3b1c97a" CACHE STRING "Preference store: 8-byte derivation salt as 16 hex digits")
set(QV_PREFS_PASSWORD_KEY "b3lrbvgkgcr61yndlig8sp6eshxuoyrvw" CACHE STRING "Preference store: key-name password (33 lower-case letters and digits)")
set(QV_PREFS_PASSWORD_IV "zenqdjkfmvt73l5f2oxrz9a7se2zb9fvt" CACHE STRING "Preference store: cipher password (33 lower-case letters and digits)")

if(NOT QV_PREFS_SALT MATCHES "^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]$")
  message(FATAL_ERROR "QV_PREFS_SALT must be 16 hexadecimal digits (8 bytes)")
endif()
foreach(pw QV_PREFS_PASSWORD_KEY QV_PREFS_PASSWORD_IV)
  string(LENGTH "${${pw}}" _len)
  if(NOT _len EQUAL 33 OR NOT "${${pw}}" MATCHES "^[a-z0-9]+$")
    message(FATAL_ERROR "${pw} must be 33 lower-case letters and digits")
  endif()
endforeach()

# Advertising: ad unit ids per platform, the video network's game ids, the test devices (';'-separated).
set(QV_AD_BANNER_ANDROID "qv-ads-android-banner-0000000001" CACHE STRING "Banner ad unit id (Android)")
set(QV_AD_BANNER_IOS "qv-ads-ios-banner-0000000001" CACHE STRING "Banner ad unit id (iOS)")
set(QV_AD_INTERSTITIAL_ANDROID "qv-ads-android-interstitial-0000000002" CACHE STRING "Interstitial ad unit id (Android)")
set(QV_AD_INTERSTITIAL_IOS "qv-ads-ios-interstitial-0000000002" CACHE STRING "Interstitial ad unit id (iOS)")
set(QV_AD_REWARDED_ANDROID "qv-ads-android-rewarded-0000000003" CACHE STRING "Rewarded ad unit id (Android)")
set(QV_AD_REWARDED_IOS "qv-ads-ios-rewarded-0000000003" CACHE STRING "Rewarded ad unit id (iOS)")
set(QV_VIDEO_GAME_ID_ANDROID "5100001" CACHE STRING "Video ad network game id (Android)")
set(QV_VIDEO_GAME_ID_IOS "5100002" CACHE STRING "Video ad network game id (iOS)")
set(QV_TEST_DEVICE_IDS
  "A1B2C3D4E5F60718293A4B5C6D7E8F90;0F1E2D3C4B5A69788796A5B4C3D2E1F0;33E2C1B0A99887766554433221100FFE;C0FFEE00112233445566778899AABBCC;9A8B7C6D5E4F30211203F4E5D6C7B8A9;5c6d7e8f90a1b2c3d4e5f60718293a4b;d4e5f60718293a4b5c6d7e8f90a1b2c3;6F9619FF-8B86-D011-B42D-00C04FC964FF"
  CACHE STRING "Test device ids of the ad and consent services, ';'-separated")
string(REPLACE ";" "," QV_TEST_DEVICE_IDS_TEXT "${QV_TEST_DEVICE_IDS}")
# Games service: the leaderboard and the seven achievements.
set(QV_GS_LEADERBOARD_TOTAL_WINNINGS "QVgs00leaderboard1" CACHE STRING "Leaderboard of total winnings")
set(QV_GS_ACHIEVEMENT_QUORVEX "QVgs0achievement01" CACHE STRING "Achievement of win type 1")
set(QV_GS_ACHIEVEMENT_SEVEN "QVgs0achievement02" CACHE STRING "Achievement of win type 2")
set(QV_GS_ACHIEVEMENT_SEVEN_BAR "QVgs0achievement03" CACHE STRING "Achievement of win type 3")
set(QV_GS_ACHIEVEMENT_ANY_SEVEN "QVgs0achievement04" CACHE STRING "Achievement of win type 4")
set(QV_GS_ACHIEVEMENT_TRIPLE_BAR "QVgs0achievement05" CACHE STRING "Achievement of win type 5")
set(QV_GS_ACHIEVEMENT_DOUBLE_BAR "QVgs0achievement06" CACHE STRING "Achievement of win type 6")
set(QV_GS_ACHIEVEMENT_SINGLE_BAR "QVgs0achievement07" CACHE STRING "Achievement of win type 7")

set(QV_SETTINGS_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${QV_SETTINGS_HEADER_DIR}/build_settings.hpp @ONLY)
add_library(qv_settings INTERFACE)
target_include_directories(qv_settings INTERFACE ${QV_SETTINGS_HEADER_DIR})
