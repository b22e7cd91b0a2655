# Frame time of the fractal wall and shaft beside a minimal program drawing the same geometry
# (unculled and culled; glEnable and glUseProgram are wrapped to set the floors' culling), and
# the director's frames over the fractal's stretches.
# Run from the run folder: cd build/run && ../bench_fractal [--frames N] [--fps F]
add_executable(bench_fractal bench/fractal.cpp tools/capture_clock.cpp)
bench_watch_loads(bench_fractal)
target_include_directories(bench_fractal PRIVATE tools)
target_link_libraries(bench_fractal PRIVATE offscreen vandrel_core)
target_link_options(bench_fractal PRIVATE -Wl,--wrap=glEnable -Wl,--wrap=glUseProgram)
add_dependencies(bench_fractal content shaders)
