# Frame time of the ant scene, shot by shot, and start-up time of its content.
add_executable(bench_antscene bench/antscene.cpp)
target_link_libraries(bench_antscene PRIVATE offscreen vandrel_core)
set_target_properties(bench_antscene PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
add_dependencies(bench_antscene content shaders)
