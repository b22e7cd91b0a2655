# Start-up of vandrel_glut beside vandrel's, the music's loading and the per-frame position
# query of the GLUT program's sound layer. The programs' first frames are timed by a small
# library preloaded into them (bench/firstswap.c).
# Run from the run folder under an X server: scripts/with-services ../bench_glut
add_library(bench_firstswap MODULE bench/firstswap.c)
target_link_libraries(bench_firstswap PRIVATE ${CMAKE_DL_LIBS})

add_executable(bench_glut bench/glut.cpp)
target_include_directories(bench_glut PRIVATE tools ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_glut PRIVATE vandrel_sound vandrel_linux offscreen)
target_compile_definitions(bench_glut PRIVATE VANDREL_GLUT="$<TARGET_FILE:vandrel_glut>"
  VANDREL="$<TARGET_FILE:vandrel>" FIRSTSWAP="$<TARGET_FILE:bench_firstswap>")
add_dependencies(bench_glut vandrel vandrel_glut bench_firstswap content)
