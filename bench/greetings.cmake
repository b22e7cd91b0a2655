# Frame time of the greetings tunnel through the real director, beside the empty frame.
# Run from the run folder: cd build/run && ../bench_greetings
add_executable(bench_greetings bench/greetings.cpp tools/capture_clock.cpp)
bench_watch_loads(bench_greetings)
target_include_directories(bench_greetings PRIVATE tools)
target_link_libraries(bench_greetings PRIVATE offscreen vandrel_core)
add_dependencies(bench_greetings content shaders)
