# VEXORAN_BUILD_FUZZERS=ON adds the libFuzzer targets (clang only; use a build folder of its own,
# see scripts/fuzz.sh). The regular targets are left as they are.
option(VEXORAN_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

if(VEXORAN_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VEXORAN_BUILD_FUZZERS needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz ${CMAKE_BINARY_DIR}/tests/fuzz)
endif()
