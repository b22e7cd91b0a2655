# Frame cost of the director's own work: renderer, post-process pass, logos, night-sky dome.
# Run from the run folder: cd build/run && ../bench_director
add_executable(bench_director bench/director.cpp tools/capture_clock.cpp)
bench_watch_loads(bench_director)
target_include_directories(bench_director PRIVATE tools)
target_link_libraries(bench_director PRIVATE offscreen vandrel_core)
add_dependencies(bench_director content shaders)
