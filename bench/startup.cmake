# Start-up and first frames of the real program (vandrel_swaps, tests/platform.cmake), under
# the environment's X and sound servers: cd build/run && ../../scripts/with-services ../bench_startup
if(VANDREL_TESTS)
  add_executable(bench_startup bench/startup.cpp)
  target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(bench_startup PRIVATE offscreen PkgConfig::X11)
  target_compile_definitions(bench_startup PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>")
  add_dependencies(bench_startup vandrel_swaps)
endif()
