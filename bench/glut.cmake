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

# How closely the picture of vandrel_glut follows its sound. vandrel_glut_swaps is the real
# program with every frame's demo time, its swap and the sound heard then recorded
# (bench/glut_swap_probe.cpp); bench_sync_glut plays it on a small screen of its own.
# Run from the run folder: scripts/with-services ../bench_sync_glut
add_executable(vandrel_glut_swaps src/glut_main.cpp src/glut_director.cpp bench/glut_swap_probe.cpp)
target_link_libraries(vandrel_glut_swaps PRIVATE vandrel_core_glut vandrel_sound)
target_link_options(vandrel_glut_swaps PRIVATE -Wl,--wrap=_Z13ReadDemoClockv -Wl,--wrap=glutSwapBuffers
  -Wl,--wrap=ov_open -Wl,--wrap=alcOpenDevice -Wl,--wrap=alGenSources -Wl,--wrap=alSourcePlay
  -Wl,--wrap=alSourceUnqueueBuffers)
add_executable(bench_sync_glut bench/sync_glut.cpp)
target_include_directories(bench_sync_glut PRIVATE tools ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_sync_glut PRIVATE offscreen)
target_compile_definitions(bench_sync_glut PRIVATE VANDREL_GLUT_SWAPS="$<TARGET_FILE:vandrel_glut_swaps>")
add_dependencies(bench_sync_glut vandrel_glut_swaps content shaders)
