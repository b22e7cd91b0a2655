# The command lines of the benchmarks, bench/count_frames and tests/fuzz/run: usage lines,
# and no figures after a failed load (the plain build, where the benchmarks are built).
if(NOT VANDREL_SANITIZE)
  vandrel_test(test_usage SOURCES tests/test_usage.cpp GL COST 14)
  target_compile_definitions(test_usage PRIVATE VANDREL_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(test_usage bench_antscene bench_atomscene bench_director bench_embryo bench_fractal
    bench_greetings bench_molscene bench_timeline bench_loaders bench_music bench_turns bench_glut bench_startup
    bench_sync bench_sync_glut)
endif()
