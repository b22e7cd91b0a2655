# Frame time of the fractal wall and shaft beside a minimal program drawing the same geometry,
# and the director's frame where the greetings and the wall overlap.
# Run from the run folder: cd build/run && ../bench_fractal [frames]
add_executable(bench_fractal bench/fractal.cpp tools/capture_clock.cpp)
target_include_directories(bench_fractal PRIVATE tools)
target_link_libraries(bench_fractal PRIVATE offscreen vandrel_core)
add_dependencies(bench_fractal content shaders)
