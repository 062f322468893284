# Account-bound identifiers and secrets are build settings: cache variables with working
# defaults, compiled into one generated header (build_settings.hpp).
set(QV_APP_ID "com.morvane.qv" CACHE STRING "Package identifier")
set(QV_APPLE_ID "1480123456" CACHE STRING "Numeric store id on the other platform")
set(QV_CROSS_URL "https://promo.morvane.example/cross/?title=morvane.qv" CACHE STRING "Cross-promotion endpoint")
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

set(QV_SETTINGS_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${QV_SETTINGS_HEADER_DIR}/build_settings.hpp @ONLY)
add_library(qv_settings INTERFACE)
target_include_directories(qv_settings INTERFACE ${QV_SETTINGS_HEADER_DIR})
