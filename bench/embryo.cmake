# Frame time of the closing scene beside the sky alone, and the scene's start-up time.
# Run from the run folder: cd build/run && ../bench_embryo
add_executable(bench_embryo bench/embryo.cpp)
bench_watch_loads(bench_embryo)
target_link_libraries(bench_embryo PRIVATE offscreen vandrel_core)
add_dependencies(bench_embryo content shaders)
