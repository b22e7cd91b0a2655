# Frame time of the ant scene, shot by shot, and start-up time of its content.
# Run from the run folder: cd build/run && ../bench_antscene
add_executable(bench_antscene bench/antscene.cpp)
bench_watch_loads(bench_antscene)
target_link_libraries(bench_antscene PRIVATE offscreen vandrel_core)
add_dependencies(bench_antscene content shaders)
