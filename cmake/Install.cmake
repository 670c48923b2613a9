# `cmake --install` into the usual Linux folders, and the two Debian packages CPack builds from
# it: "vexoran" (plug-ins, standalone, tools) and "vexoran-backend" (the service).
if(NOT UNIX OR APPLE)
    return()
endif()

include(GNUInstallDirs)
find_program(VEXORAN_GZIP gzip REQUIRED)

# Hosts scan PREFIX/lib/vst3 and PREFIX/lib/lv2, never a multiarch folder, which
# GNUInstallDirs would pick for CMAKE_INSTALL_LIBDIR under the /usr prefix on Debian.
set(VEXORAN_INSTALL_VST3DIR "lib/vst3" CACHE STRING "Where the VST3 bundle goes, under the prefix")
set(VEXORAN_INSTALL_LV2DIR "lib/lv2" CACHE STRING "Where the LV2 bundle goes, under the prefix")
set(VEXORAN_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/vexoran_core_artefacts/$<CONFIG>")
set(vexoran_packaging "${CMAKE_SOURCE_DIR}/packaging")
set(vexoran_generated "${CMAKE_BINARY_DIR}/packaging")

# --- The plug-ins, the standalone and the tools ------------------------------------------------
# The bundles carry their art in their own Resources folder; the programs in bin take theirs
# from share/vexoran/art (see artFolderForExecutable).
install(DIRECTORY "${VEXORAN_ARTEFACTS_DIR}/VST3/Vexoran.vst3" DESTINATION "${VEXORAN_INSTALL_VST3DIR}" COMPONENT plugin)
install(DIRECTORY "${VEXORAN_ARTEFACTS_DIR}/LV2/Vexoran.lv2" DESTINATION "${VEXORAN_INSTALL_LV2DIR}" COMPONENT plugin)
install(PROGRAMS "$<TARGET_FILE:vexoran_core_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME vexoran COMPONENT plugin)
install(TARGETS vexoran-render vexoran-presets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT plugin)
# Files copied as they are are not stripped by an install with --strip (nor by CPack) on
# their own.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary \"${VEXORAN_INSTALL_VST3DIR}/Vexoran.vst3/Contents/x86_64-linux/Vexoran.so\"
                       \"${VEXORAN_INSTALL_LV2DIR}/Vexoran.lv2/libVexoran.so\"
                       \"${CMAKE_INSTALL_BINDIR}/vexoran\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()" COMPONENT plugin)
install(DIRECTORY "${VEXORAN_ART_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/vexoran/art" COMPONENT plugin)
install(FILES "${vexoran_packaging}/vexoran.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT plugin)
# The standalone has no --help of its own to make a page from: its page is written by hand.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/man/vexoran.1.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND "${VEXORAN_GZIP}" -9nc "${vexoran_packaging}/vexoran.1" > "${CMAKE_BINARY_DIR}/man/vexoran.1.gz"
    DEPENDS "${vexoran_packaging}/vexoran.1")
add_custom_target(vexoran_man ALL DEPENDS "${CMAKE_BINARY_DIR}/man/vexoran.1.gz")
install(FILES "${CMAKE_BINARY_DIR}/man/vexoran.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT plugin)

# The icon, drawn by the art generator in the window's style.
set(vexoran_icons "${CMAKE_BINARY_DIR}/icons")
add_custom_command(OUTPUT "${vexoran_icons}/256x256/vexoran.png"
    COMMAND vexoran-artgen --icons "${vexoran_icons}"
    DEPENDS vexoran-artgen
    COMMENT "Drawing the program's icon into ${vexoran_icons}"
    VERBATIM)
add_custom_target(vexoran_icons ALL DEPENDS "${vexoran_icons}/256x256/vexoran.png")
foreach(size 48 128 256)
    install(FILES "${vexoran_icons}/${size}x${size}/vexoran.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" COMPONENT plugin)
endforeach()

# --- Manual pages, from each program's --help so they never drift from it -----------------------
find_program(VEXORAN_HELP2MAN help2man)
if(NOT VEXORAN_HELP2MAN)
    message(WARNING "help2man not found (run scripts/install-deps.sh): no manual pages")
endif()

function(vexoran_add_man_page program component summary)
    if(NOT VEXORAN_HELP2MAN)
        return()
    endif()
    set(page "${CMAKE_BINARY_DIR}/man/${program}.1")
    # The tools keep their own run logs out of the user's folders; HOME still points at a
    # scratch folder so a page is never made from a developer's settings.
    add_custom_command(OUTPUT "${page}.gz"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man/home"
        COMMAND ${CMAKE_COMMAND} -E env "HOME=${CMAKE_BINARY_DIR}/man/home" LC_ALL=C.UTF-8
            "${VEXORAN_HELP2MAN}" --no-info --no-discard-stderr --section=1
            "--version-string=${PROJECT_VERSION}" "--name=${summary}" "--output=${page}"
            "$<TARGET_FILE:${program}>"
        COMMAND "${VEXORAN_GZIP}" -9nf "${page}"
        DEPENDS ${program}
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    add_custom_target(${program}_man ALL DEPENDS "${page}.gz")
    install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${component})
endfunction()

vexoran_add_man_page(vexoran-render plugin "run the Vexoran engine over audio files")
vexoran_add_man_page(vexoran-presets plugin "list, import and export Vexoran presets")
vexoran_add_man_page(vexoran-backend backend "crash-report and update-check service for Vexoran")

# --- The backend service ------------------------------------------------------------------------
install(TARGETS vexoran-backend RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT backend)
# Debian 12 keeps system units and configuration outside the prefix; the unit starts the
# packaged /usr/bin/vexoran-backend.
set(VEXORAN_INSTALL_UNITDIR "/lib/systemd/system" CACHE STRING "Where the service's systemd unit goes")
set(VEXORAN_INSTALL_CONFDIR "/etc/vexoran-backend" CACHE STRING "Where the service's key and version record go")
install(FILES "${vexoran_packaging}/vexoran-backend.service" DESTINATION "${VEXORAN_INSTALL_UNITDIR}" COMPONENT backend)
install(FILES "${vexoran_packaging}/backend-env" DESTINATION "${VEXORAN_INSTALL_CONFDIR}" RENAME env
    PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT backend)
# The key file is readable by root only on purpose.
install(FILES "${vexoran_packaging}/backend-lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
    RENAME vexoran-backend COMPONENT backend)
configure_file("${vexoran_packaging}/backend-version.json.in" "${vexoran_generated}/version.json" @ONLY)
install(FILES "${vexoran_generated}/version.json" DESTINATION "${VEXORAN_INSTALL_CONFDIR}" COMPONENT backend)

# --- Each package's copyright and changelog -------------------------------------------------------
foreach(package vexoran vexoran-backend)
    if(package STREQUAL "vexoran")
        set(component plugin)
    else()
        set(component backend)
    endif()
    set(PACKAGE ${package})
    configure_file("${vexoran_packaging}/changelog.in" "${vexoran_generated}/${package}/changelog" @ONLY)
    add_custom_command(OUTPUT "${vexoran_generated}/${package}/changelog.gz"
        COMMAND "${VEXORAN_GZIP}" -9nkf "${vexoran_generated}/${package}/changelog"
        DEPENDS "${vexoran_generated}/${package}/changelog"
        VERBATIM)
    add_custom_target(${package}_changelog ALL DEPENDS "${vexoran_generated}/${package}/changelog.gz")
    install(FILES "${vexoran_packaging}/copyright" "${vexoran_generated}/${package}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endforeach()

# What an install takes, so packaging need not build the tests and benchmarks first
# (scripts/package.sh builds this target, then runs cpack).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(vexoran_install_parts)
add_dependencies(vexoran_install_parts vexoran_core_VST3 vexoran_lv2 vexoran_core_Standalone
    vexoran-render vexoran-presets vexoran-backend vexoran_art vexoran_icons vexoran_man vexoran_changelog vexoran-backend_changelog)
if(VEXORAN_HELP2MAN)
    add_dependencies(vexoran_install_parts vexoran-render_man vexoran-presets_man vexoran-backend_man)
endif()

# --- CPack: one Debian package per component ------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexoran)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vexoran Audio")
set(CPACK_PACKAGE_CONTACT "Vexoran Audio <support@vexoran.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin backend)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vexoran.audio")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME vexoran)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION sound)
set(CPACK_COMPONENT_PLUGIN_DESCRIPTION "drum-bus audio effect: VST3 and LV2 plug-ins and a standalone program
Vexoran shapes a drum bus with drive, compression, tape and EQ. This package
holds the VST3 and LV2 plug-ins in the system folders hosts scan, the
standalone program with its desktop entry, and the command-line tools
vexoran-render (the engine on audio files) and vexoran-presets (the preset
library).")

set(CPACK_DEBIAN_BACKEND_PACKAGE_NAME vexoran-backend)
set(CPACK_DEBIAN_BACKEND_PACKAGE_SECTION net)
set(CPACK_COMPONENT_BACKEND_DESCRIPTION "crash-report and update-check service for Vexoran
vexoran-backend receives the crash reports the Vexoran plug-in sends and
answers its update checks. It runs as a systemd service under a dynamic
user, keeps its reports in /var/lib/vexoran-backend and reads its API key
from /etc/vexoran-backend/env.")
set(CPACK_DEBIAN_BACKEND_PACKAGE_CONTROL_EXTRA
    "${vexoran_generated}/backend-control/conffiles"
    "${vexoran_generated}/backend-control/postinst"
    "${vexoran_generated}/backend-control/prerm"
    "${vexoran_generated}/backend-control/postrm")
set(CPACK_DEBIAN_BACKEND_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(MAKE_DIRECTORY "${vexoran_generated}/backend-control")
foreach(part conffiles postinst prerm postrm)
    file(COPY_FILE "${vexoran_packaging}/backend-${part}" "${vexoran_generated}/backend-control/${part}")
endforeach()

include(CPack)
