# Frame time of every stretch of the timeline through the real director and scenes.
# Run from the run folder: cd build/run && ../bench_timeline
add_executable(bench_timeline bench/timeline.cpp tools/capture_clock.cpp)
bench_watch_loads(bench_timeline)
target_include_directories(bench_timeline PRIVATE tools)
target_link_libraries(bench_timeline PRIVATE offscreen vandrel_core)
add_dependencies(bench_timeline content shaders)
