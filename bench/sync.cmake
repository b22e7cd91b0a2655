# Picture against sound in the real program (vandrel_swaps, tests/platform.cmake), through the
# environment's X server and the PulseAudio null sink: cd build/run && ../../scripts/with-services ../bench_sync
if(VANDREL_TESTS)
  add_executable(bench_sync bench/sync.cpp)
  target_include_directories(bench_sync PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bench_sync PRIVATE offscreen PkgConfig::X11)
  target_compile_definitions(bench_sync PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>"
    VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(bench_sync vandrel_swaps)
endif()
