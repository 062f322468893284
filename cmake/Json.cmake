# JSON for the games service's calls: Debian's header-only nlohmann-json3-dev. The web build must not
# see the system's /usr/include (its C library would shadow Emscripten's), so it gets a copy of that
# one folder in the build tree.
find_path(QV_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT QV_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps)")
endif()
add_library(qv_json INTERFACE)
if(EMSCRIPTEN)
  set(_json_copy ${CMAKE_BINARY_DIR}/third_party/include)
  file(COPY ${QV_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${_json_copy})
  target_include_directories(qv_json SYSTEM INTERFACE ${_json_copy})
endif()
