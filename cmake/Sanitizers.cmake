# VEXORAN_SANITIZE=address,undefined (or thread) instruments every target.
set(VEXORAN_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with")
if(VEXORAN_SANITIZE)
    add_compile_options(-fsanitize=${VEXORAN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VEXORAN_SANITIZE})
endif()
