# Installation (Debian's layout for games, relocatable: the program finds its data relative to
# itself), the desktop entry, icons, man page, copyright, changelog and AppStream metadata, and the
# Debian package made by CPack.
include(GNUInstallDirs)

set(QV_INSTALL_BINDIR games)
set(QV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/quorvex)
set(QV_INSTALL_DATADIR_IN_PACKAGE usr/${QV_INSTALL_DATADIR})
# The program looks for its data at this path from its own folder, so any prefix works.
file(RELATIVE_PATH QV_DATA_FROM_BIN /qv/${QV_INSTALL_BINDIR} /qv/${QV_INSTALL_DATADIR})

# The desktop entry, icons, man page and package belong to the desktop program alone.
if(EMSCRIPTEN)
  return()
endif()

set(QV_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(QV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(QV_DESKTOP_ID com.morvane.qv)
set(QV_ICON_SIZES 16 22 24 32 48 64 128 256 512)

# Icons for the hicolor theme, rendered from the game's icon source.
set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/Images/icon.svg)
set(_icons)
foreach(_size IN LISTS QV_ICON_SIZES)
  set(_png ${QV_PACKAGING_OUT}/icons/${_size}x${_size}/quorvex.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_PACKAGING_OUT}/icons/${_size}x${_size}
    COMMAND ${QV_RSVG_CONVERT} --format=png --width=${_size} --height=${_size} --output=${_png}.tmp ${_icon_svg}
    COMMAND ${CMAKE_COMMAND} -E rename ${_png}.tmp ${_png}
    DEPENDS ${_icon_svg}
    COMMENT "Icon ${_size}x${_size}"
    VERBATIM)
  list(APPEND _icons ${_png})
endforeach()

# The release these files describe: the man page's date and the changelog's entry.
set(QV_RELEASE_DATE 2026-12-23)
set(QV_DEBIAN_VERSION ${PROJECT_VERSION}-1)

# The man page is written from the program's option and script command declarations, compressed
# without a timestamp so that the same sources give the same package.
set(_man ${QV_PACKAGING_OUT}/quorvex.6)
add_custom_command(
  OUTPUT ${_man}.gz
  COMMAND qv-man-page ${PROJECT_VERSION} ${QV_RELEASE_DATE} > ${_man}
  COMMAND gzip -9nf ${_man}
  DEPENDS qv-man-page
  COMMENT "Man page quorvex.6"
  VERBATIM)

# The copyright file: the game's own work, and each shipped font as its Debian package states it.
set(_copyright ${QV_PACKAGING_OUT}/copyright)
set(_copyright_script ${QV_PACKAGING}/make_copyright.py)
add_custom_command(
  OUTPUT ${_copyright}
  COMMAND ${QV_PYTHON3} ${_copyright_script} ${_copyright}.tmp ${QV_INSTALL_DATADIR_IN_PACKAGE} ${QV_SHIPPED_FONTS}
  COMMAND ${CMAKE_COMMAND} -E rename ${_copyright}.tmp ${_copyright}
  DEPENDS ${_copyright_script}
  COMMENT "Copyright file"
  VERBATIM)

configure_file(${QV_PACKAGING}/changelog.in ${QV_PACKAGING_OUT}/changelog.Debian @ONLY)
set(_changelog ${QV_PACKAGING_OUT}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${_changelog}
  COMMAND gzip -9nkf ${QV_PACKAGING_OUT}/changelog.Debian
  DEPENDS ${QV_PACKAGING_OUT}/changelog.Debian
  COMMENT "changelog.Debian.gz"
  VERBATIM)

configure_file(${QV_PACKAGING}/${QV_DESKTOP_ID}.metainfo.xml.in ${QV_PACKAGING_OUT}/${QV_DESKTOP_ID}.metainfo.xml @ONLY)
add_custom_target(qv_packaging ALL DEPENDS ${_icons} ${_man}.gz ${_copyright} ${_changelog})

# The fallback font is the system's (a dependency of the package), and the fonts' licences are in
# the copyright file.
# The faces copied unchanged from Debian's font packages are links to their system paths (the
# package depends on those font packages).
set(_system_font_patterns PATTERN "DejaVuSans-Bold.*" EXCLUDE)
set(_system_font_packages fonts-dejavu-core)
foreach(_entry IN LISTS QV_SYSTEM_FONTS)
  string(REPLACE "|" ";" _parts ${_entry})
  list(GET _parts 0 _target)
  list(GET _parts 1 _source)
  list(GET _parts 2 _package)
  # Under /usr the link is relative, as Debian's policy asks; under any other prefix it names the
  # system's file, which is where the font package put it.
  install(CODE "
    set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_DATADIR}/Fonts/${_target}\")
    set(_to \"${_source}\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(RELATIVE_PATH _to \"/usr/${QV_INSTALL_DATADIR}/Fonts\" \"${_source}\")
    endif()
    message(STATUS \"Linking: \${_link} -> \${_to}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_DATADIR}/Fonts\")
    file(CREATE_LINK \"\${_to}\" \"\${_link}\" SYMBOLIC)")
  list(APPEND _system_font_patterns PATTERN ${_target} EXCLUDE)
  list(APPEND _system_font_packages ${_package})
endforeach()
install(DIRECTORY ${QV_RESOURCE_DIR}/Images ${QV_RESOURCE_DIR}/Fonts ${QV_RESOURCE_DIR}/Sounds
        DESTINATION ${QV_INSTALL_DATADIR}
        ${_system_font_patterns}
        PATTERN "*.copyright.txt" EXCLUDE)
install(FILES ${QV_RESOURCE_DIR}/manifest.list DESTINATION ${QV_INSTALL_DATADIR})
install(FILES ${_copyright} ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex)
install(FILES ${QV_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quorvex)
install(FILES ${QV_PACKAGING}/${QV_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QV_PACKAGING_OUT}/${QV_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME quorvex.svg)
foreach(_size IN LISTS QV_ICON_SIZES)
  install(FILES ${QV_PACKAGING_OUT}/icons/${_size}x${_size}/quorvex.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Debian's PATH holds /usr/games and /usr/local/games, but no other prefix's games/: there bin/quorvex
# links to the program (~/.local/bin is on the PATH Debian's profile gives a user), so the shell and
# the desktop entry's Exec=quorvex find it. The program finds its data from its real folder.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?$\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    message(STATUS \"Linking: \${CMAKE_INSTALL_PREFIX}/bin/quorvex -> ../${QV_INSTALL_BINDIR}/quorvex\")
    file(CREATE_LINK ../${QV_INSTALL_BINDIR}/quorvex \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quorvex\" SYMBOLIC)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-reel, five-payline slot machine")
set(CPACK_PACKAGE_DESCRIPTION "QUORVEX is a classic slot machine with three reels and five paylines.
Choose how many lines to play, spin, and watch the meters count your
winnings. Free credits come back every hour and every day.

It plays with the mouse, the keyboard or a game controller, in a window
that keeps a phone's shape at any size, or in full screen. Without a
display it runs under a script of commands, for tests and automation.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvex)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvane <games@morvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the program loads when it first uses them (the sound mixer, libcurl), which
# dpkg-shlibdeps does not see among the linked ones, at the versions of this build's Debian.
set(QV_LOADED_LATER_PACKAGES "libsdl2-mixer-2.0-0 (>= 2.6.2+dfsg)" "libcurl4 (>= 7.88.1)"
    CACHE STRING "The packages of the libraries the program loads when first used")
list(JOIN _system_font_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN QV_LOADED_LATER_PACKAGES ", " _loaded_later)
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${_loaded_later}")
# Store and web pages open with the desktop's handler; the promotion's https requests check the
# system's certificate authorities.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://games.morvane.example/quorvex/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The package's file times are the release's date (or SOURCE_DATE_EPOCH when the packager sets
# one), so that the same build packed twice gives the same bytes.
execute_process(COMMAND date -u -d ${QV_RELEASE_DATE} +%s OUTPUT_VARIABLE QV_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${QV_PACKAGING}/cpack_options.cmake.in ${QV_PACKAGING_OUT}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${QV_PACKAGING_OUT}/cpack_options.cmake)
include(CPack)
