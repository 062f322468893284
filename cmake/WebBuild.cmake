# The WebAssembly build (configured through emcmake): the libraries scripts/build-web-deps made, the
# compatibility headers the toolchain's libc++ needs, and nothing that the browser cannot give (no
# libcurl, no OpenSSL, no threads).
set(QV_WEB_DEPS "" CACHE PATH "Prefix of the libraries made by scripts/build-web-deps")
if(NOT QV_WEB_DEPS OR NOT EXISTS "${QV_WEB_DEPS}/.complete")
  message(FATAL_ERROR "QV_WEB_DEPS must name a finished prefix of scripts/build-web-deps")
endif()
# A new prefix (other pinned versions or options) must not keep what was found in another one: the
# packages' cached folders and files would go on linking the old libraries.
get_filename_component(_deps_root "${QV_WEB_DEPS}" DIRECTORY)
get_cmake_property(_cached CACHE_VARIABLES)
foreach(_var IN LISTS _cached)
  get_property(_value CACHE ${_var} PROPERTY VALUE)
  string(FIND "${_value}" "${_deps_root}/" _in_cache)
  string(FIND "${_value}" "${QV_WEB_DEPS}" _in_prefix)
  if(NOT _in_cache EQUAL -1 AND _in_prefix EQUAL -1)
    unset(${_var} CACHE)
  endif()
endforeach()
list(PREPEND CMAKE_FIND_ROOT_PATH "${QV_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${QV_WEB_DEPS}")

# Ahead of the toolchain's own headers, in this build only.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/compat/libcxx13)

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
# Only the static libraries exist here; the engine links the usual target names.
foreach(_sdl SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${_sdl}::${_sdl})
    add_library(${_sdl}::${_sdl} INTERFACE IMPORTED)
    set_target_properties(${_sdl}::${_sdl} PROPERTIES INTERFACE_LINK_LIBRARIES ${_sdl}::${_sdl}-static)
  endif()
endforeach()

# The picture codec reads and writes PNG and JPEG itself.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# The libraries SDL2's satellites were built over; their configs name them only by file.
foreach(_lib harfbuzz freetype png16 jpeg vorbisfile vorbis ogg z)
  find_library(QV_WEB_LIB_${_lib} NAMES ${_lib} PATHS "${QV_WEB_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
  list(APPEND QV_WEB_MEDIA_LIBRARIES ${QV_WEB_LIB_${_lib}})
endforeach()

# The store's crypto in the browser: mbedtls, a fraction of OpenSSL's size.
set(QV_CRYPTO_BACKEND MBEDTLS CACHE STRING "" FORCE)

add_compile_options(-Oz)

# The page's own code is optimised as a whole at the link: every byte of it is downloaded.
add_compile_options(-flto)
add_link_options(-flto)
