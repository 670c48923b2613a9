# The artwork is drawn at build time by vexoran-artgen and copied into every bundle and
# tool that loads it. Nothing generated is committed.

# --- The display face, compiled in as the resource "Bangers_ttf" ----------------------------
set(VEXORAN_FONT_PREFIX "/opt/vexoran-fonts" CACHE PATH "Where scripts/install-deps.sh put the npm font package")
find_file(VEXORAN_DISPLAY_FONT Bangers_400Regular.ttf
    PATHS "${VEXORAN_FONT_PREFIX}/node_modules/@expo-google-fonts/bangers/400Regular"
    NO_DEFAULT_PATH)
set(vexoran_font_source "${VEXORAN_DISPLAY_FONT}")
if(NOT VEXORAN_DISPLAY_FONT)
    # Keeps a machine without the font package building; the art then uses a stand-in face.
    set(vexoran_font_source "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
    message(WARNING "Bangers not found under ${VEXORAN_FONT_PREFIX} (run scripts/install-deps.sh); "
                    "using ${vexoran_font_source} in its place")
endif()

# The resource name comes from the file name, so the face is copied under its table name.
configure_file("${vexoran_font_source}" "${CMAKE_BINARY_DIR}/art-font/Bangers.ttf" COPYONLY)
juce_add_binary_data(vexoran_art_font SOURCES "${CMAKE_BINARY_DIR}/art-font/Bangers.ttf")
set_target_properties(vexoran_art_font PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(vexoran_core PRIVATE vexoran_art_font)

# --- Generation and the copy into bundles ---------------------------------------------------
set(VEXORAN_ART_DIR "${CMAKE_BINARY_DIR}/art")
set(VEXORAN_ART_STAMP "${CMAKE_BINARY_DIR}/art.generated")
add_custom_command(OUTPUT "${VEXORAN_ART_STAMP}"
    COMMAND vexoran-artgen --out "${VEXORAN_ART_DIR}" --stamp "${VEXORAN_ART_STAMP}"
    DEPENDS vexoran-artgen
    COMMENT "Drawing the art into ${VEXORAN_ART_DIR}"
    VERBATIM)
add_custom_target(vexoran_art DEPENDS "${VEXORAN_ART_STAMP}")

# Copies the art into `destination` before `target` links: the framework's copy of a
# finished plug-in into the user's plug-in folders runs before any post-build step of ours,
# so the art must already be in place by then. (The LV2's own call is in plugin/lv2.)
function(vexoran_add_art target destination)
    if(NOT TARGET ${target})
        return()
    endif()
    add_dependencies(${target} vexoran_art)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${VEXORAN_ART_STAMP}")
    add_custom_command(TARGET ${target} PRE_LINK
        COMMAND ${CMAKE_COMMAND} -E remove_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${VEXORAN_ART_DIR}" "${destination}"
        VERBATIM)
endfunction()

# --- The generator and the preview tool ------------------------------------------------------
add_subdirectory(tools/artgen)

vexoran_add_art(vexoran_core_VST3 "$<TARGET_FILE_DIR:vexoran_core_VST3>/../Resources/art")
vexoran_add_art(vexoran_core_Standalone "$<TARGET_FILE_DIR:vexoran_core_Standalone>/Resources/art")

set(VEXORAN_ART_PREVIEW_DIR "${CMAKE_BINARY_DIR}/art-preview")
add_custom_target(vexoran_art_preview
    COMMAND vexoran-artpreview --out "${VEXORAN_ART_PREVIEW_DIR}"
    DEPENDS vexoran-artpreview
    COMMENT "Composing the art previews into ${VEXORAN_ART_PREVIEW_DIR}"
    VERBATIM)
