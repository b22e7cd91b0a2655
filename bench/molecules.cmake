# Frame time of the molecule scene and start-up time of its meshes.
add_executable(bench_molscene bench/molscene.cpp)
target_link_libraries(bench_molscene PRIVATE offscreen vandrel_core)
set_target_properties(bench_molscene PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
add_dependencies(bench_molscene content shaders)
