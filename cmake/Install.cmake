# Installation (GNU layout, relocatable: the program finds its data relative to itself), the desktop
# entry, icons, man page and AppStream metadata, and the Debian package made by CPack.
include(GNUInstallDirs)

set(QV_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the program is installed (bin or games)")
set(QV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quorvex CACHE STRING "Where the game's resources are installed")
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

# The man page is made from the program's own --help and --version.
find_program(QV_HELP2MAN help2man REQUIRED)
set(_man ${QV_PACKAGING_OUT}/quorvex.6)
add_custom_command(
  OUTPUT ${_man}
  COMMAND ${QV_HELP2MAN} --section=6 --no-info "--version-string=quorvex ${PROJECT_VERSION}"
          "--name=a three-reel, five-payline slot machine"
          --output=${_man} $<TARGET_FILE:quorvex>
  DEPENDS quorvex
  COMMENT "Man page quorvex.6"
  VERBATIM)

configure_file(${QV_PACKAGING}/${QV_DESKTOP_ID}.metainfo.xml.in ${QV_PACKAGING_OUT}/${QV_DESKTOP_ID}.metainfo.xml @ONLY)
add_custom_target(qv_packaging ALL DEPENDS ${_icons} ${_man})

install(DIRECTORY ${QV_RESOURCE_DIR}/Images ${QV_RESOURCE_DIR}/Fonts ${QV_RESOURCE_DIR}/Sounds
        DESTINATION ${QV_INSTALL_DATADIR})
install(FILES ${QV_PACKAGING}/${QV_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QV_PACKAGING_OUT}/${QV_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME quorvex.svg)
foreach(_size IN LISTS QV_ICON_SIZES)
  install(FILES ${QV_PACKAGING_OUT}/icons/${_size}x${_size}/quorvex.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-reel, five-payline slot machine")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvex)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvane <games@morvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
