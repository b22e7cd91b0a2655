# Frame time of the molecule scene and start-up time of its meshes.
# Run from the run folder: cd build/run && ../bench_molscene
add_executable(bench_molscene bench/molscene.cpp)
bench_watch_loads(bench_molscene)
target_link_libraries(bench_molscene PRIVATE offscreen vandrel_core)
add_dependencies(bench_molscene content shaders)
