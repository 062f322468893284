# Account-bound identifiers and secrets are build settings: cache variables with working
# defaults, compiled into one generated header (build_settings.hpp).
set(QV_APP_ID "com.morvane.qv" CACHE STRING "Package identifier")
set(QV_APPLE_ID "1480123456" CACHE STRING "Numeric store id on the other platform")
set(QV_CROSS_URL "https://promo.morvane.example/cross/?title=morvane.qv" CACHE STRING "Cross-promotion endpoint")
set(QV_PREFS_SALT "qv-salt-for-key" CACHE STRING "Preference store: salt of the storage keys")
set(QV_PREFS_PASSWORD_KEY "qv-password-for-key" CACHE STRING "Preference store: password of the AES key")
set(QV_PREFS_PASSWORD_IV "qv-password-for-iv" CACHE STRING "Preference store: password of the AES IV")

set(QV_SETTINGS_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${QV_SETTINGS_HEADER_DIR}/build_settings.hpp @ONLY)
add_library(qv_settings INTERFACE)
target_include_directories(qv_settings INTERFACE ${QV_SETTINGS_HEADER_DIR})
