# Frame time of the atom scene beside the sky alone from the same camera.
# Run from the run folder: cd build/run && ../bench_atomscene
add_executable(bench_atomscene bench/atomscene.cpp)
bench_watch_loads(bench_atomscene)
target_link_libraries(bench_atomscene PRIVATE offscreen vandrel_core)
add_dependencies(bench_atomscene content shaders)
