# Start-up of the programs, under the environment's X and sound servers:
# cd build/run && ../../scripts/with-services ../bench_startup. By default warm starts of
# vandrel_glut to its first swap (timed by bench/firstswap.c, preloaded); with --cuts, the
# real program (vandrel_swaps, tests/platform.cmake) over the whole timeline.
if(VANDREL_TESTS)
  add_executable(bench_startup bench/startup.cpp)
  target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(bench_startup PRIVATE offscreen PkgConfig::X11)
  target_compile_definitions(bench_startup PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>"
    VANDREL_GLUT="$<TARGET_FILE:vandrel_glut>" FIRSTSWAP="$<TARGET_FILE:bench_firstswap>")
  add_dependencies(bench_startup vandrel_swaps vandrel_glut bench_firstswap)
endif()
