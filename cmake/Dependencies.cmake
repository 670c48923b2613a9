# Debian's JUCE package ships the modules without their bundled codecs:
# the system libraries stand in for them.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXORAN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libcurl)
find_package(Threads REQUIRED)

add_library(vexoran_system_libs INTERFACE)
target_link_libraries(vexoran_system_libs INTERFACE PkgConfig::VEXORAN_CODECS Threads::Threads ${CMAKE_DL_LIBS})

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
