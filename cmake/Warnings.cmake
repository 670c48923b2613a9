# Our own sources build with warnings on; JUCE's headers keep theirs.
function(vexoran_enable_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # JUCE's own headers trip this one in GCC 12 wherever they are included.
        target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
    endif()
endfunction()
